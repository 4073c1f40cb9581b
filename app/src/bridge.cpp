#include "kirav/app/bridge.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <stop_token>
#include <thread>
#include <utility>

#include "commands.hpp"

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

constexpr std::array<CommandInfo, 20> kCommands{{
    {"app_info", CommandInput::JsonArguments},
    {"choose_report_pdf_destination", CommandInput::JsonArguments},
    {"commit_report_pdf", CommandInput::RawBody},
    {"discard_report_pdf_destination", CommandInput::JsonArguments},
    {"panchang_locate", CommandInput::JsonArguments},
    {"panchang_manual_place", CommandInput::JsonArguments},
    {"panchang_open", CommandInput::JsonArguments},
    {"panchang_refresh", CommandInput::JsonArguments},
    {"panchang_resolve_hindu", CommandInput::JsonArguments},
    {"panchang_search_places", CommandInput::JsonArguments},
    {"panchang_set_calendar", CommandInput::JsonArguments},
    {"panchang_set_date", CommandInput::JsonArguments},
    {"panchang_set_language", CommandInput::JsonArguments},
    {"panchang_set_place", CommandInput::JsonArguments},
    {"panchang_set_settings", CommandInput::JsonArguments},
    {"panchang_step_date", CommandInput::JsonArguments},
    {"reader_bootstrap", CommandInput::JsonArguments},
    {"reader_bootstrap_retry", CommandInput::JsonArguments},
    {"route_resolve", CommandInput::JsonArguments},
    {"time_now", CommandInput::JsonArguments},
}};

std::int64_t systemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Wraps a reply so that it is answered once, and only with a result its schema admits: a
// result that fails is a fault of the core and must not reach the page as if it were sound.
Reply guardedReply(const runtime::schema::Schema* resultSchema, Reply reply) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [resultSchema, reply = std::move(reply), done](Outcome outcome) {
    if (done->exchange(true)) return;
    if (outcome.ok() && resultSchema && !resultSchema->check(outcome.result()).ok()) {
      reply(Outcome::failure(std::string(kFailed)));
      return;
    }
    reply(std::move(outcome));
  };
}

}  // namespace

struct Bridge::Impl {
  Clock clock;
  std::mutex mutex;
  ReportCommandHandlers report;
  std::shared_ptr<PanchangController> panchang;
  std::shared_ptr<ReaderBootstrapStore> reader;
  bool readerStarted = false;

  // The store, started on first use.
  std::shared_ptr<ReaderBootstrapStore> readerStore(bool retry) {
    std::lock_guard lock(mutex);
    if (!reader) reader = std::make_shared<ReaderBootstrapStore>(ReaderBootstrapStore::Options{});
    if (retry || !readerStarted) {
      readerStarted = true;
      reader->start();
    }
    return reader;
  }
  // The place search under way; a newer one stops it.
  std::shared_ptr<std::stop_source> search;

  std::shared_ptr<PanchangController> panchangController() {
    std::lock_guard lock(mutex);
    return panchang;
  }

  ReportCommandHandlers reportHandlers() {
    std::lock_guard lock(mutex);
    return report;
  }
};

Bridge::Bridge(Clock clock) : impl_(std::make_unique<Impl>()) {
  impl_->clock = clock ? std::move(clock) : Clock(systemClockMs);
  setPanchangServices({});
}

void Bridge::setReaderServices(ReaderBootstrapStore::Options options) {
  auto store = std::make_shared<ReaderBootstrapStore>(std::move(options));
  std::lock_guard lock(impl_->mutex);
  impl_->reader = std::move(store);
  impl_->readerStarted = false;
}

void Bridge::setPanchangServices(PanchangServices services) {
  if (!services.clock) services.clock = impl_->clock;
  auto controller = std::make_shared<PanchangController>(std::move(services));
  std::lock_guard lock(impl_->mutex);
  impl_->panchang = std::move(controller);
}

Bridge::~Bridge() = default;

void Bridge::setReportHandlers(ReportCommandHandlers handlers) {
  std::lock_guard lock(impl_->mutex);
  impl_->report = std::move(handlers);
}

const CommandInfo* Bridge::findCommand(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::span<const CommandInfo> Bridge::commands() { return kCommands; }

void Bridge::invoke(std::string_view name, const runtime::Json& args, Reply reply) {
  const CommandInfo* info = findCommand(name);
  if (!info) {
    reply(Outcome::failure(std::string(kUnknownCommand)));
    return;
  }
  if (info->input != CommandInput::JsonArguments) {
    reply(Outcome::failure(std::string(kInvalidArguments)));
    return;
  }
  const auto& contract = commandContract(name);
  auto checked = contract.arguments.check(args.is_null() ? runtime::Json::object() : args);
  if (!checked) {
    reply(Outcome::failure(
        std::string(contract.argumentsFailure.empty() ? kInvalidArguments : contract.argumentsFailure)));
    return;
  }
  const runtime::Json& given = checked.value();
  Reply guarded = guardedReply(&contract.result, std::move(reply));
  try {
    if (name == kAppInfo) {
      guarded(Outcome::success(appInfoResult()));
    } else if (name == kTimeNow) {
      guarded(Outcome::success(timeNowResult(impl_->clock())));
    } else if (name == kReaderBootstrap || name == kReaderBootstrapRetry) {
      guarded(Outcome::success(impl_->readerStore(name == kReaderBootstrapRetry)->snapshot()));
    } else if (name == kRouteResolve) {
      guarded(Outcome::success(routeResult(given)));
    } else if (name == kPanchangSearchPlaces) {
      searchPlaces(given.at("text").get<std::string>(), guarded);
    } else if (name.starts_with("panchang_")) {
      guarded(Outcome::success(panchangCommand(*impl_->panchangController(), name, given)));
    } else if (name == kChooseReportPdfDestination) {
      auto handlers = impl_->reportHandlers();
      if (!handlers.chooseDestination) return guarded(Outcome::failure(std::string(kFailed)));
      handlers.chooseDestination(given.at("filename").get<std::string>(), guarded);
    } else if (name == kDiscardReportPdfDestination) {
      auto handlers = impl_->reportHandlers();
      if (!handlers.discard) return guarded(Outcome::failure(std::string(kFailed)));
      handlers.discard(given.at("ticket").get<std::string>(), guarded);
    } else {
      guarded(Outcome::failure(std::string(kFailed)));
    }
  } catch (const std::exception&) {
    // A handler that throws has not answered (the guard ignores a second answer if it had).
    guarded(Outcome::failure(std::string(kFailed)));
  }
}

void Bridge::searchPlaces(std::string text, Reply reply) {
  auto controller = impl_->panchangController();
  auto stop = std::make_shared<std::stop_source>();
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->search) impl_->search->request_stop();
    impl_->search = stop;
  }
  // The request may wait on the network; the caller's thread goes back to its work.
  std::thread([controller, stop, text = std::move(text), reply = std::move(reply)] {
    try {
      reply(Outcome::success(controller->searchPlaces(text, stop->get_token())));
    } catch (const std::exception&) {
      reply(Outcome::failure(std::string(kFailed)));
    }
  }).detach();
}

void Bridge::invokeText(std::string_view name, std::string_view argsText, Reply reply) {
  if (!findCommand(name)) {
    reply(Outcome::failure(std::string(kUnknownCommand)));
    return;
  }
  if (argsText.size() > kMaxArgumentsBytes) {
    reply(Outcome::failure(std::string(kInvalidArguments)));
    return;
  }
  runtime::Json args;
  if (argsText.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    // Bounded in size and depth: the arguments of our commands are small flat objects.
    auto parsed = runtime::parseJson(argsText, {.maxBytes = kMaxArgumentsBytes, .maxDepth = 8});
    if (!parsed) {
      reply(Outcome::failure(std::string(kInvalidArguments)));
      return;
    }
    args = std::move(parsed).value();
  }
  invoke(name, args, std::move(reply));
}

void Bridge::invokeRaw(std::string_view name, std::optional<std::string_view> ticketHeader,
                       std::span<const std::uint8_t> body, Reply reply) {
  const CommandInfo* info = findCommand(name);
  if (!info) {
    reply(Outcome::failure(std::string(kUnknownCommand)));
    return;
  }
  if (info->input != CommandInput::RawBody) {
    reply(Outcome::failure(std::string(kInvalidArguments)));
    return;
  }
  Reply guarded = guardedReply(&commandContract(name).result, std::move(reply));
  // No ticket is that long, and no PDF we write is that large.
  if (ticketHeader && ticketHeader->size() > kMaxHeaderValueBytes) {
    guarded(Outcome::failure("cancelled"));
    return;
  }
  if (body.size() > kMaxRawBodyBytes) {
    guarded(Outcome::failure("invalid_pdf"));
    return;
  }
  auto handlers = impl_->reportHandlers();
  if (!handlers.commit) {
    guarded(Outcome::failure(std::string(kFailed)));
    return;
  }
  try {
    std::optional<std::string> ticket;
    if (ticketHeader) ticket.emplace(*ticketHeader);
    handlers.commit(std::move(ticket), std::vector<std::uint8_t>(body.begin(), body.end()), guarded);
  } catch (const std::exception&) {
    guarded(Outcome::failure(std::string(kFailed)));
  }
}

}  // namespace kirav::app
