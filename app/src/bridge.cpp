/*
 * Takes named commands from the page or shell, checks them against a command table, runs their
 * handlers and sends each outcome back through a reply callback. Text calls are parsed and passed
 * on to the JSON path, while raw bodies go straight to their handler. Handlers reach the
 * controllers through the shared `Impl`, whose controller pointers belong to the core thread, so
 * each setter builds its controller there and replaces the previous one. Tasks hold `Impl` weakly,
 * so work still queued after the bridge is gone does nothing but let its reply guard answer.
 * Controllers publish their snapshots to the event hub, which checks each payload by topic.
 */
#include "kirav/app/bridge.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <stop_token>
#include <utility>

#include "commands/command-table.hpp"
#include "commands/event-topics.hpp"
#include "kirav/app/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::app {

Outcome Outcome::success(runtime::Json result) {
  Outcome o;
  o.ok_ = true;
  o.result_ = std::move(result);
  return o;
}

Outcome Outcome::failure(std::string errorText) {
  Outcome o;
  o.error_ = std::move(errorText);
  return o;
}

AppIdentity appIdentity() { return AppIdentity{}; }

namespace {

std::int64_t systemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Answers once, and only with a result its schema admits: a result that fails is a fault of
// the core, recorded, and must not reach the page as if it were sound. A call whose task was
// dropped (the executor or pool shut down) still answers, "failed".
class ReplyGuard {
 public:
  // Keeps a reference to the row, so the row must outlive every copy of the reply; the rows used
  // here come from the command table, not from the call.
  ReplyGuard(const CommandRow& row, Reply reply) : row_(row), reply_(std::move(reply)) {}
  ~ReplyGuard() {
    // Runs when the last copy of the guarded reply goes; the exchange sends the failure only if no
    // answer was given before.
    if (!done_.exchange(true)) reply_(Outcome::failure(std::string(kFailed)));
  }
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;

  void answer(Outcome outcome) {
    // The flag is taken before the result is validated, so a result that then fails its schema
    // still uses up the one answer and a later call cannot replace it.
    if (done_.exchange(true)) return;
    if (!outcome.ok()) return reply_(std::move(outcome));
    // The core made the result: it is checked, not rebuilt.
    if (const auto fault = row_.result.validate(outcome.result())) {
      runtime::recordFault(kInvalidResultFault, row_.name, fault->text());
      return reply_(Outcome::failure(std::string(kFailed)));
    }
    reply_(std::move(outcome));
  }

 private:
  const CommandRow& row_;
  Reply reply_;
  // Atomic because a handler may pass its reply to another thread; of two racing answers, only the
  // one that finds the flag false gets through.
  std::atomic<bool> done_{false};
};

Reply guardedReply(const CommandRow& row, Reply reply) {
  // The guard is shared because a `Reply` can be copied: the copies count as one call, and the
  // fallback answer waits until the last copy is destroyed.
  auto guard = std::make_shared<ReplyGuard>(row, std::move(reply));
  return [guard](Outcome outcome) { guard->answer(std::move(outcome)); };
}

// Runs a handler; what it throws has not answered (the guard drops a second answer if it had).
template <typename Call>
void runHandler(const CommandRow& row, const Reply& reply, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    recordUnexpectedError(row.name, e);
    reply(Outcome::failure(std::string(kFailed)));
  }
}

}  // namespace

struct Bridge::Impl final : CommandServices {
  Clock clock;
  std::shared_ptr<runtime::Executor> core;
  std::shared_ptr<runtime::CalculationPool> calc;
  EventHub* events = nullptr;
  std::mutex mutex;  // guards `report`; the rest is touched on the core thread only
  ReportCommandHandlers report;
  std::shared_ptr<PanchangController> panchangController;
  std::shared_ptr<JyotishController> jyotishController;
  std::shared_ptr<SearchController> searchController;
  std::shared_ptr<ReportController> reportController;
  std::shared_ptr<ReaderBootstrapStore> readerStore;
  std::shared_ptr<LiteratureController> literatureController;
  std::shared_ptr<LabsController> labsController;

  // `topic` is captured as a view, so its characters must outlive the controller; the setters pass
  // constants. The core and pool go in as raw pointers, which is why `Impl` has to own both for as
  // long as a controller lives.
  CoreThreads threadsFor(std::string_view topic) {
    return CoreThreads{core.get(), calc.get(),
                       [events = events, topic](const runtime::Json& snapshot, std::uint64_t revision) {
                         events->publish(topic, snapshot, revision);
                       }};
  }

  std::int64_t nowMs() override { return clock(); }
  std::shared_ptr<PanchangController> panchang() override { return panchangController; }
  std::shared_ptr<JyotishController> jyotish() override { return jyotishController; }
  std::shared_ptr<SearchController> search() override { return searchController; }
  std::shared_ptr<ReportController> reportPanel() override { return reportController; }

  // Creates the store with empty options if `setReaderServices` gave none. The first request
  // starts it, later ones share that attempt, and `retry` starts a new one even when an earlier
  // attempt has settled.
  std::shared_ptr<ReaderBootstrapStore> reader(bool retry) override {
    if (!readerStore)
      readerStore = std::make_shared<ReaderBootstrapStore>(ReaderBootstrapStore::Options{}, threadsFor(kReaderTopic));
    if (retry || !readerStore->started()) readerStore->start();
    return readerStore;
  }

  std::shared_ptr<LiteratureController> literature() override { return literatureController; }
  std::shared_ptr<LabsController> labs() override { return labsController; }

  ReportCommandHandlers reportHandlers() override {
    // Hands out a copy, so the lock is released before a handler runs and a slow save cannot block
    // `setReportHandlers`.
    std::lock_guard lock(mutex);
    return report;
  }

  // Runs `task` on the core thread (at once when already there).
  void onCore(runtime::Executor::Task task) {
    // On the core thread the task has finished when this returns; from another thread it is only
    // queued, so a caller there cannot rely on the new state yet.
    if (core->isCurrent()) return task();
    core->post(std::move(task));
  }
};

Bridge::Bridge(Clock clock, BridgeThreads threads) : impl_(std::make_shared<Impl>()) {
  // The clock, threads and event hub must be in place before the setters below, which read the
  // clock and build controllers from the other three.
  impl_->clock = clock ? std::move(clock) : Clock(systemClockMs);
  impl_->core = threads.core ? std::move(threads.core) : std::make_shared<runtime::ThreadExecutor>();
  impl_->calc = threads.calc ? std::move(threads.calc) : std::make_shared<runtime::ThreadCalculationPool>(3);
  impl_->events = &events_;
  events_.setPayloadCheck([](std::string_view topic, runtime::Json& payload) {
    const EventTopic* known = findEventTopic(topic);
    if (!known) {
      runtime::recordFault(kInvalidEventFault, topic, "no such topic");
      return false;
    }
    if (const auto fault = known->payload.validate(payload)) {
      runtime::recordFault(kInvalidEventFault, topic, fault->text());
      return false;
    }
    return true;
  });
  // Gives every controller except the reading store a default version, so commands find one even
  // if the shell configures nothing. The reading store waits for its first request.
  setPanchangServices({});
  setJyotishServices({});
  setSearchServices({});
  setLiteratureServices({});
  setLabsServices({});
  setReportServices({});
}

Bridge::~Bridge() {
  // Controllers die after the core thread has stopped, never beside it.
  if (auto* thread = dynamic_cast<runtime::ThreadExecutor*>(impl_->core.get())) thread->shutdown();
  if (auto* pool = dynamic_cast<runtime::ThreadCalculationPool*>(impl_->calc.get())) pool->shutdown();
  // Controllers hold raw pointers to the core and the pool, so they are released while `impl_`
  // still owns both.
  impl_->panchangController.reset();
  impl_->reportController.reset();
  impl_->jyotishController.reset();
  impl_->searchController.reset();
  impl_->literatureController.reset();
  impl_->labsController.reset();
  impl_->readerStore.reset();
}

void Bridge::setLiteratureServices(LiteratureServices services) {
  // The reading token is the bootstrap store's, asked for (once) by the first query.
  services.readingToken = [weak = std::weak_ptr<Impl>(impl_)](std::function<void(std::optional<std::string>)> ready) {
    const auto impl = weak.lock();
    if (!impl) return;
    auto store = impl->reader(false);
    // The callback holds the store, so it survives until it settles even if `setReaderServices`
    // swaps in another meanwhile. `ready` may receive nothing when no token was obtained.
    store->whenSettled([store, ready = std::move(ready)] { ready(store->token()); });
  };
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock()) {
      auto* events = impl->events;
      impl->literatureController = std::make_shared<LiteratureController>(
          std::move(services), impl->threadsFor(kLibraryTopic),
          [events](std::string_view topic, const runtime::Json& snapshot, std::uint64_t revision) {
            events->publish(topic, snapshot, revision);
          });
    }
  });
}

void Bridge::setLabsServices(LabsServices services) {
  // Without a store from the caller, labs data is kept in memory and is lost when the process
  // ends.
  if (!services.store) services.store = std::make_shared<runtime::MemoryKeyValueStore>();
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock())
      impl->labsController = std::make_shared<LabsController>(std::move(services), impl->threadsFor(kLabsTopic));
  });
}

void Bridge::setReaderServices(ReaderBootstrapStore::Options options) {
  // The new store is not started here; the next `reader()` call sees that it has not started and
  // does so.
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), options = std::move(options)]() mutable {
    if (const auto impl = weak.lock())
      impl->readerStore = std::make_shared<ReaderBootstrapStore>(std::move(options), impl->threadsFor(kReaderTopic));
  });
}

void Bridge::setPanchangServices(PanchangServices services) {
  if (!services.clock) services.clock = impl_->clock;
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock()) {
      impl->panchangController =
          std::make_shared<PanchangController>(std::move(services), impl->threadsFor(kPanchangTopic));
      // Month snapshots get a publisher of their own, so they go out on a separate topic from the
      // main panchang snapshot.
      impl->panchangController->setMonthPublisher(impl->threadsFor(kPanchangMonthTopic).publish);
    }
  });
}

void Bridge::setJyotishServices(JyotishServices services) {
  if (!services.clock) services.clock = impl_->clock;
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock())
      impl->jyotishController =
          std::make_shared<JyotishController>(std::move(services), impl->threadsFor(kJyotishTopic));
  });
}

void Bridge::setSearchServices(SearchServices services) {
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock())
      impl->searchController = std::make_shared<SearchController>(std::move(services), impl->threadsFor(kSearchTopic));
  });
}

void Bridge::setReportServices(ReportServices services) {
  // Saves in the window go through the shell's handlers as they stand at the time of the save.
  if (!services.outputs.saveHandlers && !services.outputs.browserDownloads)
    services.outputs.saveHandlers = [weak = std::weak_ptr<Impl>(impl_)] {
      const auto impl = weak.lock();
      return impl ? impl->reportHandlers() : ReportCommandHandlers{};
    };
  if (!services.clock) services.clock = impl_->clock;
  impl_->onCore([weak = std::weak_ptr<Impl>(impl_), services = std::move(services)]() mutable {
    if (const auto impl = weak.lock())
      impl->reportController = std::make_shared<ReportController>(std::move(services), impl->threadsFor(kReportTopic));
  });
}

void Bridge::setReportHandlers(ReportCommandHandlers handlers) {
  // The shell may set the handlers from its own thread while a save reads them on the core thread.
  std::lock_guard lock(impl_->mutex);
  impl_->report = std::move(handlers);
}

const CommandInfo* Bridge::findCommand(std::string_view name) {
  const CommandRow* row = findCommandRow(name);
  if (!row) return nullptr;
  // The row's offset in the table is its index in `commands()`, which holds one entry per row in
  // the same order: the third row has offset 2 and yields entry 2. Filtering or sorting either
  // list alone would break this.
  return &commands()[static_cast<std::size_t>(row - commandRows().data())];
}

std::span<const CommandInfo> Bridge::commands() {
  // Built once on first use and kept for the life of the process, so the returned span and the
  // pointers from `findCommand` stay valid.
  static const std::vector<CommandInfo> infos = [] {
    std::vector<CommandInfo> out;
    for (const auto& row : commandRows()) out.push_back({row.name, row.input});
    return out;
  }();
  return infos;
}

void Bridge::invoke(std::string_view name, const runtime::Json& args, Reply reply) {
  const CommandRow* row = findCommandRow(name);
  if (!row) return reply(Outcome::failure(std::string(kUnknownCommand)));
  if (row->input != CommandInput::JsonArguments) return reply(Outcome::failure(std::string(kInvalidArguments)));
  // Null arguments count as an empty object, so a command without required fields can be called
  // with none. The handler gets the checked value, not the caller's `args`.
  auto checked = row->arguments.check(args.is_null() ? runtime::Json::object() : args);
  if (!checked)
    return reply(
        Outcome::failure(std::string(row->argumentsFailure.empty() ? kInvalidArguments : row->argumentsFailure)));
  // The refusals above answer through the plain `reply`; from here on it has been moved into the
  // guard, so every later path must use `guarded`.
  Reply guarded = guardedReply(*row, std::move(reply));
  // The task holds the bridge weakly: the executor it waits in may outlive the bridge.
  auto run = [weak = std::weak_ptr<Impl>(impl_), row, given = std::move(checked).value(), guarded]() {
    const auto impl = weak.lock();
    if (!impl) return;  // the guard answers "failed" as the task is dropped
    runHandler(*row, guarded, [&] { row->handler(*impl, given, guarded); });
  };
  // A core row runs on the core thread, with the controllers it reaches; a shell row's
  // handler is the shell's own and runs where the shell called.
  if (row->thread == CommandThread::Core) return impl_->onCore(std::move(run));
  run();
}

void Bridge::invokeText(std::string_view name, std::string_view argsText, Reply reply) {
  // Looked up before the text is examined, so an unknown command is reported as such even when its
  // arguments are also malformed.
  if (!findCommandRow(name)) return reply(Outcome::failure(std::string(kUnknownCommand)));
  if (argsText.size() > kMaxArgumentsBytes) return reply(Outcome::failure(std::string(kInvalidArguments)));
  runtime::Json args;
  // Blank text leaves `args` null, which `invoke` turns into an empty object, so "" and "{}" are
  // treated alike.
  if (argsText.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    // Bounded in size and depth: the arguments of our commands are small, nearly flat objects.
    auto parsed = runtime::parseJson(argsText, {.maxBytes = kMaxArgumentsBytes, .maxDepth = 8});
    if (!parsed) return reply(Outcome::failure(std::string(kInvalidArguments)));
    args = std::move(parsed).value();
  }
  invoke(name, args, std::move(reply));
}

void Bridge::invokeRaw(std::string_view name, std::optional<std::string_view> ticketHeader,
                       std::span<const std::uint8_t> body, Reply reply) {
  const CommandRow* row = findCommandRow(name);
  if (!row) return reply(Outcome::failure(std::string(kUnknownCommand)));
  if (row->input != CommandInput::RawBody) return reply(Outcome::failure(std::string(kInvalidArguments)));
  Reply guarded = guardedReply(*row, std::move(reply));
  // Raw bodies are the shell's (report saving): the bytes are handed over on the caller's thread.
  runHandler(*row, guarded, [&] {
    RawCall call;
    // Without a header the ticket stays unset, which the handler can tell apart from a header with
    // empty text.
    if (ticketHeader) call.ticket.emplace(*ticketHeader);
    // `body` views the caller's buffer, so the handler runs before `invokeRaw` returns instead of
    // being queued.
    call.bytes = body;
    row->raw(*impl_, std::move(call), guarded);
  });
}

}  // namespace kirav::app
