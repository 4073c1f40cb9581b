#pragma once
// Cooperative cancellation over std::stop_token. Long work checks its token at checkpoints
// and fails with AbortError; a caller that stops waiting drops a late result through a
// dispose callback instead of leaking it.
//
// Threads: the core runs its controllers on the core thread and hands calculations to a
// calculation thread with a stop token. The blocking waits below (withCancellation) belong on
// a calculation or worker thread, never on the core thread. A "yield" is a callable that the
// thread's executor supplies: it lets other queued work of that thread run once and returns
// early when the token is stopped.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "kirav/runtime/clock.hpp"

namespace kirav::runtime {

// What a cancelled operation fails with: name "AbortError", message "The operation was cancelled.".
class AbortError : public std::runtime_error {
 public:
  static constexpr std::string_view kName = "AbortError";
  static constexpr const char* kMessage = "The operation was cancelled.";
  AbortError() : std::runtime_error(kMessage) {}
  std::string_view name() const noexcept { return kName; }
};

// Throws AbortError when a stop has been requested on the token.
void checkCancellation(const std::stop_token& stop);

// Lets other work of the current thread run once; returns early when `stop` is requested.
using TaskYield = std::function<void(std::stop_token stop)>;
// The yield of a thread without an executor: std::this_thread::yield().
void threadYield(std::stop_token stop);
// Checks, yields once, checks again: a stop requested before or during the yield throws
// AbortError as soon as the yield returns.
void yieldMainTask(const std::stop_token& stop, const TaskYield& yield = threadYield);

// The longest slice of work between two yields of a task checkpoint, in milliseconds.
inline constexpr double kTaskSliceMs = 4;

// A checkpoint for long work: each call runs `check`; when at least kTaskSliceMs have passed
// on the clock's monotonic reading since the last yield (or it never yielded), it runs
// `yield`, runs `check` again and restarts the slice. Exceptions of either pass through.
// Used from one thread; the clock must outlive it.
class TaskCheckpoint {
 public:
  TaskCheckpoint(std::function<void()> check, std::function<void()> yield, const Clock& clock);
  void operator()();

 private:
  std::function<void()> check_;
  std::function<void()> yield_;
  const Clock* clock_;
  std::optional<double> lastYieldMs_;
};
TaskCheckpoint createTaskCheckpoint(std::function<void()> check, std::function<void()> yield,
                                    const Clock& clock = systemClock());
// The usual checkpoint of work under a token: check = checkCancellation(stop),
// yield = yieldMainTask(stop, yield).
TaskCheckpoint createTaskCheckpoint(std::stop_token stop, TaskYield yield = threadYield,
                                    const Clock& clock = systemClock());

namespace detail {
template <class T>
struct DeferredState;
template <class T>
struct DisposeOf {
  using type = std::function<void(T)>;
};
template <>
struct DisposeOf<void> {
  using type = std::function<void()>;
};
template <class T>
using DisposeFn = typename DisposeOf<T>::type;
// Work for withCancellation: callable with the stop token or with nothing.
template <class F>
concept Work = std::invocable<F> || std::invocable<F, std::stop_token>;
template <class F>
using WorkResult = typename std::conditional_t<std::invocable<F, std::stop_token>,
                                               std::invoke_result<F, std::stop_token>, std::invoke_result<F>>::type;
}  // namespace detail

// A result that a producer delivers once, from any thread, to one consumer that may stop
// waiting (the core's form of a promise). Copies share one state; the first settlement wins
// and later ones are ignored.
template <class T>
class Deferred {
 public:
  Deferred() : state_(std::make_shared<detail::DeferredState<T>>()) {}
  // The value; when the consumer has already given up, it goes to the consumer's dispose
  // callback, on this thread.
  template <class U = T>
  requires(!std::is_void_v<T> && std::is_convertible_v<U&&, T>) void resolve(U&& value) const {
    state_->settle(T(std::forward<U>(value)));
  }
  void resolve() const requires std::is_void_v<T> { state_->settle(std::monostate{}); }
  // The failure; dropped when the consumer has already given up.
  void reject(std::exception_ptr error) const { state_->fail(std::move(error)); }

 private:
  template <class U>
  friend U withCancellation(std::stop_token, Deferred<U>, detail::DisposeFn<U>);
  std::shared_ptr<detail::DeferredState<T>> state_;
};

// Waits for the deferred result or the stop request, whichever comes first: returns the
// value, rethrows the producer's failure, or throws AbortError (also when the stop was
// requested before the call). A value that arrives after that is handed to `dispose`.
template <class T>
T withCancellation(std::stop_token stop, Deferred<T> result, detail::DisposeFn<T> dispose = {});

// Runs `work` (callable with no argument or with the stop token) on a thread of its own,
// unless a stop was already requested (AbortError without running it), and waits as above.
// After an abort the work runs on; its late value goes to `dispose` on that thread, so the
// work must own everything it uses.
template <detail::Work F>
detail::WorkResult<F> withCancellation(std::stop_token stop, F work,
                                       detail::DisposeFn<detail::WorkResult<F>> dispose = {});

}  // namespace kirav::runtime

#include "kirav/runtime/detail/cancellation-impl.hpp"
