// The keyed Sanskrit analysis result. All state lives on the core thread; the load runs on the
// calculation pool and posts its outcome back tagged with its generation, so a late outcome of
// a superseded run is recognised and dropped.

#include "kirav/app/vidyut-result.hpp"

#include <exception>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::app {

std::string_view vidyutStageName(VidyutStage stage) {
  switch (stage) {
    case VidyutStage::Chandas:
      return "chandas";
    case VidyutStage::Padas:
      return "padas";
    case VidyutStage::Sandhi:
      return "sandhi";
    case VidyutStage::Grammar:
      return "grammar";
    case VidyutStage::Transliteration:
      return "transliteration";
  }
  // Reached only by a value outside the enumerators. With no default label, compilers can warn
  // when a new stage lacks its case.
  return "chandas";
}

std::string_view asyncStatusName(AsyncStatus status) {
  switch (status) {
    case AsyncStatus::Idle:
      return "idle";
    case AsyncStatus::Loading:
      return "loading";
    case AsyncStatus::Ready:
      return "ready";
    case AsyncStatus::Error:
      return "error";
  }
  return "idle";
}

VidyutResult::VidyutResult(CoreThreads threads, VidyutStage stage, VidyutReporter report,
                           std::function<void()> onChange)
    : threads_(threads), stage_(stage), report_(std::move(report)), onChange_(std::move(onChange)) {
  if (!report_)
    report_ = [](const VidyutFailure& f) { runtime::recordFault(f.operation, f.stage, f.name + ": " + f.message); };
}

// Callbacks still queued on the core thread share the alive flag and test it before using the
// object, so they must find it false from here on.
VidyutResult::~VidyutResult() {
  *alive_ = false;
  stopRun();
}

void VidyutResult::changed() {
  if (onChange_) onChange_();
}

// Asking the load to stop is only a request; raising the generation is what makes a late outcome
// worthless. Calling this with no run under way does no harm.
void VidyutResult::stopRun() {
  if (stop_) stop_->request_stop();
  stop_.reset();
  if (timer_) threads_.core->cancelTimer(*timer_);
  timer_.reset();
  ++generation_;
}

void VidyutResult::update(std::optional<std::string> key, Load load, std::uint64_t loadRevision, bool active) {
  // Load functions can't be compared, so loadRevision is how the caller says that the load has
  // changed. With the same key and revision, a new load is stored but does not cause a run.
  const bool newInputs = key != key_ || loadRevision != loadRevision_;
  const bool wasActive = active_;
  key_ = std::move(key);
  load_ = std::move(load);
  loadRevision_ = loadRevision;
  active_ = active;
  if (!key_) {
    // Tells the listener only if there was something to clear, so repeated updates without a key
    // stay silent.
    const bool was = status_ != AsyncStatus::Idle || !data_.empty();
    stopRun();
    pendingRun_ = false;
    status_ = AsyncStatus::Idle;
    data_ = runtime::Json::array();
    error_.reset();
    if (was) changed();
    return;
  }
  // No notice is sent here: either start() below sends it, or the inactive branch does if the
  // status has to go back to idle.
  if (newInputs) {
    stopRun();
    pendingRun_ = true;
    data_ = runtime::Json::array();
    error_.reset();
  }
  if (!active_) {
    if (wasActive && status_ == AsyncStatus::Loading) {
      // The view went away mid-run: stop it, and run again once it is back.
      stopRun();
      pendingRun_ = true;
      status_ = AsyncStatus::Idle;
      changed();
    } else if (newInputs && status_ != AsyncStatus::Idle) {
      status_ = AsyncStatus::Idle;
      changed();
    }
    return;
  }
  // pendingRun_ stays true until the run settles, so the status test keeps a repeated update with
  // the same inputs from restarting a load under way. New inputs bypass that test because status_
  // may still say Loading from the run just stopped.
  if (pendingRun_ && (newInputs || status_ != AsyncStatus::Loading)) start();
}

// While inactive this only marks the run as pending; the next update() with active set starts it.
void VidyutResult::retry() {
  if (!key_) return;
  stopRun();
  pendingRun_ = true;
  if (active_) start();
}

void VidyutResult::start() {
  stopRun();
  // Must be read after stopRun(), which raises the number; an earlier copy would make this run's
  // own outcome look stale.
  const std::uint64_t generation = generation_;
  status_ = AsyncStatus::Loading;
  error_.reset();
  data_ = runtime::Json::array();
  changed();
  auto alive = alive_;
  runtime::Executor* core = threads_.core;
  Load load = load_;
  stop_ = threads_.calc->submit([this, alive, core, load, generation](std::stop_token stop) {
    auto post = [&](AsyncStatus status, runtime::Json data, std::optional<Error> error) {
      core->post([this, alive, generation, status, data = std::move(data), error = std::move(error)]() mutable {
        if (*alive) settle(generation, status, std::move(data), std::move(error));
      });
    };
    try {
      runtime::Json data = load(stop);
      // A result that is not an array still counts as Ready, with empty data, so readers of the
      // snapshot can rely on an array.
      if (!data.is_array()) data = runtime::Json::array();
      post(AsyncStatus::Ready, std::move(data), std::nullopt);
    } catch (const runtime::AbortError& e) {
      post(AsyncStatus::Error, runtime::Json::array(), Error{std::string(runtime::AbortError::kName), e.what()});
    } catch (const std::exception& e) {
      post(AsyncStatus::Error, runtime::Json::array(), Error{"Error", e.what()});
    } catch (...) {
      post(AsyncStatus::Error, runtime::Json::array(), Error{"Error", "The Sanskrit analysis failed."});
    }
  });
  timer_ = core->postDelayed(kVidyutTimeoutMs, [this, alive, generation] {
    // The alive flag comes first, because generation_ may be read only while the object exists.
    if (!*alive || generation != generation_) return;
    timer_.reset();
    settle(generation, AsyncStatus::Error, runtime::Json::array(),
           Error{"TimeoutError", std::string(kVidyutTimeoutMessage)});
  });
}

void VidyutResult::settle(std::uint64_t generation, AsyncStatus status, runtime::Json data,
                          std::optional<Error> error) {
  // The outcome and the timeout both end up here. The first one changes status and generation, so
  // the second returns.
  if (generation != generation_ || status_ != AsyncStatus::Loading) return;
  // Stops a timed-out run and invalidates whatever it still delivers.
  stopRun();
  // Cleared after a failure as well: the same inputs are not tried again until retry() is called
  // or they change.
  pendingRun_ = false;
  status_ = status;
  data_ = status == AsyncStatus::Ready ? std::move(data) : runtime::Json::array();
  error_ = std::move(error);
  // An abort is shown in the snapshot but not reported as a fault.
  if (error_ && error_->name != runtime::AbortError::kName)
    report_({std::string(kVidyutOperation), std::string(vidyutStageName(stage_)), error_->name, error_->message});
  changed();
}

runtime::Json VidyutResult::snapshot() const {
  runtime::Json j;
  j["status"] = asyncStatusName(status_);
  j["data"] = data_;
  j["error"] = error_ ? runtime::Json{{"name", error_->name}, {"message", error_->message}} : runtime::Json(nullptr);
  return j;
}

runtime::Json useVidyutResult(VidyutResult& result, std::optional<std::string> key, VidyutResult::Load load,
                              std::uint64_t loadRevision, bool active) {
  // Updating first lets the returned snapshot reflect a run that this very call started.
  result.update(std::move(key), std::move(load), loadRevision, active);
  return result.snapshot();
}

}  // namespace kirav::app
