// Background work: one function run on a thread of its own while the frame loop goes on, its
// result read back on the main thread.
//
// `runInBackground(fn)` starts `fn` at once on a new thread and returns a job that a task waits
// for with `co_await job` (a job has `done()`, polled once a frame like an HTTP request); the task
// then takes the result with `take()`, on the main thread. The function gets everything it needs
// by value and touches nothing the main thread uses, so game components stay single-threaded.
//
// Notes: a job that goes before its work is done waits for the work to end (a task stopped early
// blocks until then), so no thread outlives its job. An exception thrown by the function is
// rethrown by take().
#pragma once

#include <chrono>
#include <future>
#include <type_traits>
#include <utility>

namespace brim {

/// A result being computed on another thread.
template <class T>
class BackgroundJob {
 public:
  /// A job on `future` (see runInBackground).
  explicit BackgroundJob(std::future<T> future) : future_(std::move(future)) {}
  /// Whether the result is ready (or there is none to wait for).
  bool done() const {
    return !future_.valid() || future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  /// The result; waits when it is not ready yet. Only once.
  T take() { return future_.get(); }

 private:
  std::future<T> future_;
};

/// Starts `fn()` on a thread of its own.
template <class F>
auto runInBackground(F fn) -> BackgroundJob<std::invoke_result_t<F>> {
  return BackgroundJob<std::invoke_result_t<F>>(std::async(std::launch::async, std::move(fn)));
}

}  // namespace brim
