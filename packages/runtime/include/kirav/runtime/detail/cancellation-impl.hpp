#pragma once
// Implementation of the templates of cancellation.hpp; include that header instead.

namespace kirav::runtime::detail {

template <class T>
struct DeferredState {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  enum class Phase { pending, resolved, rejected, abandoned };

  std::mutex mutex;
  std::condition_variable_any settledOrStopped;
  Phase phase = Phase::pending;
  std::optional<Value> value;
  std::exception_ptr error;
  DisposeFn<T> dispose;  // set when the consumer gives up

  static void runDispose(DisposeFn<T>& dispose, Value&& v) noexcept {
    if (!dispose) return;
    try {
      if constexpr (std::is_void_v<T>)
        dispose();
      else
        dispose(std::move(v));
    } catch (...) {
      // A failing dispose must not take the producer's thread down with it.
    }
  }

  void settle(Value&& v) {
    std::unique_lock lock(mutex);
    if (phase == Phase::pending) {
      value.emplace(std::move(v));
      phase = Phase::resolved;
      lock.unlock();
      settledOrStopped.notify_all();
    } else if (phase == Phase::abandoned) {
      DisposeFn<T> late = std::move(dispose);
      dispose = nullptr;
      lock.unlock();
      runDispose(late, std::move(v));
    }
  }

  void fail(std::exception_ptr e) {
    std::unique_lock lock(mutex);
    if (phase != Phase::pending) return;
    error = std::move(e);
    phase = Phase::rejected;
    lock.unlock();
    settledOrStopped.notify_all();
  }

  // The consumer's side: the value, the failure, or AbortError when the stop comes first.
  // A stop requested before the call always wins; during the wait, whichever is seen first.
  T await(const std::stop_token& stop, DisposeFn<T> onLate) {
    std::unique_lock lock(mutex);
    const bool stoppedBefore = stop.stop_requested();
    if (!stoppedBefore) {
      settledOrStopped.wait(lock, stop, [this] { return phase != Phase::pending; });
      if (phase == Phase::rejected) std::rethrow_exception(error);
      if (phase == Phase::resolved) {
        if constexpr (std::is_void_v<T>)
          return;
        else
          return std::move(*value);
      }
    }
    if (phase == Phase::resolved) {
      // Already delivered, but the caller had given up: dispose of it now.
      Value v = std::move(*value);
      value.reset();
      lock.unlock();
      runDispose(onLate, std::move(v));
    } else if (phase == Phase::pending) {
      phase = Phase::abandoned;
      dispose = std::move(onLate);
    }
    throw AbortError();
  }
};

}  // namespace kirav::runtime::detail

namespace kirav::runtime {

template <class T>
T withCancellation(std::stop_token stop, Deferred<T> result, detail::DisposeFn<T> dispose) {
  return result.state_->await(stop, std::move(dispose));
}

template <detail::Work F>
detail::WorkResult<F> withCancellation(std::stop_token stop, F work, detail::DisposeFn<detail::WorkResult<F>> dispose) {
  constexpr bool kTakesToken = std::invocable<F, std::stop_token>;
  using R = detail::WorkResult<F>;
  checkCancellation(stop);
  Deferred<R> deferred;
  std::thread([deferred, work = std::move(work), stop]() mutable {
    try {
      auto call = [&]() -> R {
        if constexpr (kTakesToken)
          return work(stop);
        else
          return work();
      };
      if constexpr (std::is_void_v<R>) {
        call();
        deferred.resolve();
      } else {
        deferred.resolve(call());
      }
    } catch (...) {
      deferred.reject(std::current_exception());
    }
  }).detach();
  return withCancellation<R>(stop, deferred, std::move(dispose));
}

}  // namespace kirav::runtime
