/*
 * Runs posted tasks, timers and calculations, either on real threads or step by step under a
 * caller's control. An executor keeps a queue of ready tasks and a map of timers; a due timer
 * moves to the queue and runs from there, one task at a time. A calculation pool hands each job a
 * stop token, and the submitter holds the matching source. In all four classes the mutex guards
 * the queues but is released while work runs, so work may post or submit more.
 */
#include "kirav/runtime/executor.hpp"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <exception>

#include "kirav/runtime/diagnostics.hpp"

namespace kirav::runtime {

namespace {

// Linux keeps 15 bytes of a thread's name; the names are for debuggers and profilers.
void nameThisThread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

// NaN, infinite and negative delays become 0, which means due at once. A NaN due time would also
// break the ordering of the timer map.
double sanitizeDelay(double delayMs) { return std::isfinite(delayMs) && delayMs > 0 ? delayMs : 0; }

// A task or a calculation reports its own failures; one that escapes is a fault of the core,
// recorded, and must not end the thread that runs everyone else's work.
template <class F>
void runGuarded(std::string_view where, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    recordFault("unexpected_error", where, e.what());
  } catch (...) {
    recordFault("unexpected_error", where, "unknown exception");
  }
}

}  // namespace

// ---- ThreadExecutor ----

ThreadExecutor::ThreadExecutor(const Clock& clock, std::string threadName)
    : clock_(&clock), threadName_(std::move(threadName)) {
  // The new thread needs this mutex before it can take a task, so threadId_ is set before any task
  // can ask isCurrent, which reads it without a lock.
  std::unique_lock lock(mutex_);
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  threadId_ = thread_.get_id();
}

ThreadExecutor::~ThreadExecutor() { shutdown(); }

// The first call does the work; a second one returns at once, even if the first is still joining.
// It must not come from a task of this executor, since a thread cannot join itself.
void ThreadExecutor::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // Set before the stop request, so that nothing new enters the queue while the thread empties
    // it.
    stopping_ = true;
  }
  thread_.request_stop();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Destroyed outside the lock: a task's captures may post in their destructors.
  std::deque<Task> ready;
  std::map<std::pair<double, std::uint64_t>, Task> timers;
  {
    std::lock_guard lock(mutex_);
    ready.swap(ready_);
    timers.swap(timers_);
    timerDue_.clear();
  }
}

void ThreadExecutor::post(Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    ready_.push_back(std::move(task));
  }
  wake_.notify_one();
}

// The id returned is for cancelTimer; 0 means that nothing was scheduled.
std::uint64_t ThreadExecutor::postDelayed(double delayMs, Task task) {
  if (!task) return 0;
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    id = nextTimer_++;
    const double due = clock_->monotonicMs() + sanitizeDelay(delayMs);
    // The id in the key keeps timers with the same due time apart and in the order they were
    // posted. timerDue_ maps the id back to the due time, so cancelTimer can rebuild the key; both
    // maps must change together.
    timers_.emplace(std::pair{due, id}, std::move(task));
    timerDue_.emplace(id, due);
  }
  wake_.notify_one();
  return id;
}

void ThreadExecutor::cancelTimer(std::uint64_t id) {
  // Declared before the lock, so the task is destroyed after the mutex is released and its
  // captures may call back into the executor.
  Task dropped;
  std::lock_guard lock(mutex_);
  const auto it = timerDue_.find(id);
  // An unknown id does nothing. The same holds for a timer already moved to the ready queue: it
  // can no longer be cancelled.
  if (it == timerDue_.end()) return;
  auto node = timers_.extract(std::pair{it->second, id});
  timerDue_.erase(it);
  dropped = std::move(node.mapped());
}

bool ThreadExecutor::isCurrent() const { return std::this_thread::get_id() == threadId_; }

void ThreadExecutor::run(std::stop_token stop) {
  nameThisThread(threadName_);
  std::unique_lock lock(mutex_);
  for (;;) {
    // Due timers join the queue in order of their due time, behind what is already queued.
    const double now = clock_->monotonicMs();
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
      auto node = timers_.extract(timers_.begin());
      timerDue_.erase(node.key().second);
      ready_.push_back(std::move(node.mapped()));
    }
    if (!ready_.empty()) {
      Task task = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      runGuarded(threadName_, task);
      task = nullptr;  // captures die here, on this thread, outside the lock
      lock.lock();
      continue;
    }
    // Looked at only when the queue is empty, so tasks accepted before shutdown still run, as do
    // timers already due. Later timers are dropped by shutdown.
    if (stop.stop_requested()) return;
    if (timers_.empty()) {
      wake_.wait(lock, stop, [&] { return !ready_.empty() || !timers_.empty(); });
    } else {
      // Waits in real time for the clock's distance to the next due time; an injected clock
      // that runs differently is read again on waking.
      const double waitMs = std::max(0.0, timers_.begin()->first.first - now);
      // A copy, because the map entry may be cancelled during the wait. With timers due at 100 and
      // 250 and the clock at 40, the wait is 60 ms; a new timer due at 70 ends it early.
      // Cancelling does not wake the thread, it just finds nothing due when the time is up.
      const auto first = timers_.begin()->first;
      wake_.wait_for(lock, stop, std::chrono::duration<double, std::milli>(waitMs),
                     [&] { return !ready_.empty() || timers_.empty() || timers_.begin()->first < first; });
    }
  }
}

// ---- ManualExecutor ----

void ManualExecutor::post(Task task) {
  if (!task) return;
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(task));
}

std::uint64_t ManualExecutor::postDelayed(double delayMs, Task task) {
  if (!task) return 0;
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTimer_++;
  const double due = clock_.monotonicMs() + sanitizeDelay(delayMs);
  timers_.emplace(std::pair{due, id}, std::move(task));
  timerDue_.emplace(id, due);
  return id;
}

void ManualExecutor::cancelTimer(std::uint64_t id) {
  Task dropped;
  std::lock_guard lock(mutex_);
  const auto it = timerDue_.find(id);
  if (it == timerDue_.end()) return;
  auto node = timers_.extract(std::pair{it->second, id});
  timerDue_.erase(it);
  dropped = std::move(node.mapped());
}

// True only on a thread that is inside runOne, whichever thread that is.
bool ManualExecutor::isCurrent() const {
  std::lock_guard lock(mutex_);
  return runner_ == std::this_thread::get_id();
}

bool ManualExecutor::runOne() {
  Task task;
  std::thread::id previous;
  {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return false;
    task = std::move(ready_.front());
    ready_.pop_front();
    // A task may call runOne itself, so the earlier runner is remembered and put back, not
    // cleared.
    previous = runner_;
    runner_ = std::this_thread::get_id();
  }
  struct Restore {
    ManualExecutor* self;
    std::thread::id previous;
    ~Restore() {
      std::lock_guard lock(self->mutex_);
      self->runner_ = previous;
    }
  } restore{this, previous};
  runGuarded("manual executor", task);
  return true;
}

// Also runs tasks posted by the tasks it runs, so one that always posts itself again keeps it from
// returning. Timers are not looked at; only advance moves them to the queue.
std::size_t ManualExecutor::runPending() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

// Moves the clock from one due time to the next, so each timer's task sees its own time. With
// timers at 30 and 80, advance(100) from 0 stops at 30 first; if that task posts a delay of 20,
// the new timer is due at 50 and runs before the one at 80.
std::size_t ManualExecutor::advance(double ms) {
  const double target = clock_.monotonicMs() + sanitizeDelay(ms);
  std::size_t ran = runPending();
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (timers_.empty() || timers_.begin()->first.first > target) break;
      auto node = timers_.extract(timers_.begin());
      timerDue_.erase(node.key().second);
      const double due = node.key().first;
      // A task may have advanced the clock past this due time; the clock is then left where it is.
      if (due > clock_.monotonicMs()) clock_.advance(due - clock_.monotonicMs());
      ready_.push_back(std::move(node.mapped()));
    }
    ran += runPending();
  }
  if (target > clock_.monotonicMs()) clock_.advance(target - clock_.monotonicMs());
  return ran + runPending();
}

std::size_t ManualExecutor::pendingTasks() const {
  std::lock_guard lock(mutex_);
  return ready_.size();
}

std::size_t ManualExecutor::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

// ---- ThreadCalculationPool ----

ThreadCalculationPool::ThreadCalculationPool(std::size_t threads, std::string threadName)
    : threadName_(std::move(threadName)) {
  // A request for zero threads still gets one, or submitted work would never run.
  const std::size_t count = std::max<std::size_t>(1, threads);
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

ThreadCalculationPool::~ThreadCalculationPool() { shutdown(); }

// Queued jobs are not dropped: each still runs, with its token already stopped, so it can tell its
// owner that it was cancelled. The joins therefore last until every job has returned.
void ThreadCalculationPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (auto& job : queue_) job.stop.request_stop();
    for (auto& stop : running_) stop.request_stop();
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

// The returned source shares its state with the job. Stopping it does not take the job out of the
// queue; the work must look at its token. After shutdown the work is discarded and the source
// comes back already stopped.
std::stop_source ThreadCalculationPool::submit(Work work) {
  std::stop_source stop;
  if (!work) return stop;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      stop.request_stop();
      return stop;
    }
    queue_.push_back(Job{std::move(work), stop});
  }
  wake_.notify_one();
  return stop;
}

void ThreadCalculationPool::run() {
  nameThisThread(threadName_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to tell
    Job job = std::move(queue_.front());
    queue_.pop_front();
    if (stopping_) job.stop.request_stop();
    // Done under the same lock as the removal from the queue, so shutdown finds the job in one
    // list or the other.
    running_.push_back(job.stop);
    lock.unlock();
    runGuarded(threadName_, [&] { job.work(job.stop.get_token()); });
    job.work = nullptr;
    lock.lock();
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      // Stop sources are equal when they share a state, which picks out this job among those
      // running on other threads.
      if (*it == job.stop) {
        running_.erase(it);
        break;
      }
    }
  }
}

// ---- ManualCalculationPool ----

std::stop_source ManualCalculationPool::submit(Work work) {
  std::stop_source stop;
  if (!work) return stop;
  std::lock_guard lock(mutex_);
  queue_.push_back(Job{std::move(work), stop});
  return stop;
}

// Runs the oldest job on the calling thread, even when its stop was requested.
bool ManualCalculationPool::runNext() {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    job = std::move(queue_.front());
    queue_.pop_front();
  }
  runGuarded("manual calculation pool", [&] { job.work(job.stop.get_token()); });
  return true;
}

std::size_t ManualCalculationPool::runAll() {
  std::size_t ran = 0;
  while (runNext()) ++ran;
  return ran;
}

std::size_t ManualCalculationPool::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// Index 0 is the job that runNext takes next, so indices shift after each run. One past the end
// gives false.
bool ManualCalculationPool::stopRequested(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < queue_.size() && queue_[index].stop.stop_requested();
}

}  // namespace kirav::runtime
