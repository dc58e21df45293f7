// Step-wise tasks: C++20 coroutines that the loop resumes.
//
// A function returning `Task` may `co_await`:
//   NextFrame{}        resume in the next frame (after the frame steps);
//   EndOfFrame{}       resume at the end of this frame, after rendering;
//   Seconds{2}         resume once 2 seconds of game time have passed (stands still at time scale 0);
//   WaitUntil{pred}    resume in the first frame in which pred() is true;
//   another Task       start it and resume when it has finished;
//   any object with `bool done() const` (an HTTP request, a TaskHandle) resume once done() is true.
// A task is started with `Component::startTask`: it runs at once up to its first wait, belongs to
// that component, and ends with it. No threads: every resume happens on the main thread.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace brim {

class Component;

/// Resume in the next frame.
struct NextFrame {};
/// Resume at the end of the current frame.
struct EndOfFrame {};
/// Resume after this many seconds of game time.
struct Seconds {
  float seconds = 0;  ///< game seconds to wait
};
/// Resume in the first frame in which the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;  ///< checked once a frame, in frame step 4
};

/// Anything that can be waited for by polling: HTTP requests, task handles.
template <class T>
concept Pollable = requires(const T& t) {
  { t.done() } -> std::convertible_to<bool>;
};

namespace detail {

/// What a suspended task waits for.
struct Wait {
  enum class Kind { None, NextFrame, EndOfFrame, Until, Predicate } kind = Kind::None;
  double until = 0;                 ///< game time for Until
  unsigned long long frame = 0;     ///< first frame index in which a NextFrame wait may resume
  std::function<bool()> predicate;  ///< for Predicate
};

/// Shared between a running task and the handles that observe it.
struct TaskState {
  bool done = false;
  bool started = false;
};

}  // namespace detail

/// A step-wise task (a coroutine). Move-only; hand it to `Component::startTask`.
class [[nodiscard]] Task {
 public:
  struct promise_type;
  /// The coroutine handle the scheduler resumes.
  using Handle = std::coroutine_handle<promise_type>;

  /// The coroutine's promise: what the task waits for, its shared state and its owner.
  struct promise_type {
    detail::Wait wait;  ///< what the suspended task waits for
    /// Shared with the handles that observe the task.
    std::shared_ptr<detail::TaskState> state = std::make_shared<detail::TaskState>();
    Component* owner = nullptr;  ///< the component the task belongs to

    /// The Task object a call of the coroutine returns.
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    /// A task starts suspended: startTask runs it.
    std::suspend_always initial_suspend() noexcept { return {}; }
    /// A finished task stays suspended until the scheduler frees it.
    std::suspend_always final_suspend() noexcept { return {}; }
    /// Tasks return nothing.
    void return_void() {}
    /// No exception may leave a task: it ends the program.
    void unhandled_exception() noexcept { std::terminate(); }

    /// Suspends the task with a wait for the scheduler.
    struct WaitAwaiter {
      promise_type* p;  ///< the waiting task's promise
      detail::Wait w;   ///< the wait it is handed
      /// Always suspends (a ready Pollable hands an empty wait).
      bool await_ready() const noexcept { return false; }
      /// Hands the wait to the task's promise.
      void await_suspend(Handle) noexcept { p->wait = std::move(w); }
      /// Nothing to return.
      void await_resume() const noexcept {}
    };

    /// co_await NextFrame{}: resume in frame step 4 of the next frame.
    WaitAwaiter await_transform(NextFrame);
    /// co_await EndOfFrame{}: resume in frame step 6.
    WaitAwaiter await_transform(EndOfFrame);
    /// co_await Seconds{s}: resume once s seconds of game time have passed.
    WaitAwaiter await_transform(Seconds s);
    /// co_await WaitUntil{pred}: resume in the first frame in which pred() holds.
    WaitAwaiter await_transform(WaitUntil w);

    /// Awaiting a task starts it on the same owner and resumes when it finishes.
    struct SubTaskAwaiter {
      promise_type* p;  ///< the waiting task's promise
      std::shared_ptr<detail::TaskState> child;  ///< the sub-task's state
      /// Goes on at once when the sub-task finished in its first run.
      bool await_ready() const noexcept { return child->done; }
      /// Waits until the sub-task is done.
      void await_suspend(Handle) noexcept {
        auto c = child;
        p->wait = {detail::Wait::Kind::Predicate, 0, 0, [c] { return c->done; }};
      }
      /// Nothing to return.
      void await_resume() const noexcept {}
    };
    /// co_await otherTask(): starts it on the same owner.
    SubTaskAwaiter await_transform(Task&& sub);

    /// co_await on an object with done(): resume once done() is true.
    template <Pollable T>
    WaitAwaiter await_transform(T& t) {
      if (t.done()) return {this, {}};
      return {this, {detail::Wait::Kind::Predicate, 0, 0, [&t] { return bool(t.done()); }}};
    }
    /// The same for a temporary (it lives until the end of the co_await).
    template <Pollable T>
    WaitAwaiter await_transform(T&& t) {
      // A temporary lives in the coroutine frame until the end of the co_await expression.
      if (t.done()) return {this, {}};
      return {this, {detail::Wait::Kind::Predicate, 0, 0, [&t] { return bool(t.done()); }}};
    }
  };

  Task() = default;
  /// Takes over another task's coroutine.
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  /// Takes over another task's coroutine, freeing the one held.
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  /// Whether this object still holds a coroutine (not yet handed to the scheduler).
  bool valid() const { return bool(h_); }
  /// Gives up ownership of the coroutine (the scheduler takes it).
  Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

/// Observes a started task: `done()` turns true when it has finished or was stopped.
class TaskHandle {
 public:
  TaskHandle() = default;
  /// A handle on a task's shared state (made by Engine::startTask).
  explicit TaskHandle(std::shared_ptr<detail::TaskState> s) : s_(std::move(s)) {}
  /// True once the task has run to its end or was stopped (also for an empty handle).
  bool done() const { return !s_ || s_->done; }

 private:
  std::shared_ptr<detail::TaskState> s_;
};

}  // namespace brim
