// Delayed calls and coroutine tasks: starting, stopping and resuming them.
#include "platform/engine.h"

#include <algorithm>

namespace brim {

// ---------------------------------------------------------------------------------------------
// Delayed calls

void Engine::invoke(Component* owner, std::string_view name, float seconds, std::function<void()> fn) {
  // The due time is counted from gameTime(), which is the fixed clock inside a fixed step. A
  // negative delay counts as 0. The sequence number identifies the entry even after the list has
  // moved.
  invokes_.push_back({owner, owner ? owner->weak_from_this() : std::weak_ptr<Object>{},
                      std::string(name), double(gameTime()) + std::max(0.0f, seconds), invokeSeq_++,
                      std::move(fn)});
}

void Engine::cancelInvoke(const Component* owner, std::string_view name) {
  // Entries are only marked, because this may be called from a delayed call while runInvokes() is
  // working through the list; that method erases them at its end. Every matching entry is
  // cancelled, not just the first.
  for (auto& i : invokes_)
    if (i.owner == owner && i.name == name) i.cancelled = true;
}

void Engine::cancelAllInvokes(const Component* owner) {
  for (auto& i : invokes_)
    if (i.owner == owner) i.cancelled = true;
}

bool Engine::isInvoking(const Component* owner, std::string_view name) const {
  for (auto& i : invokes_)
    if (i.owner == owner && i.name == name && !i.cancelled) return true;
  return false;
}

void Engine::runInvokes() {
  double now = clocks_.gameTime;
  std::vector<std::pair<double, unsigned long long>> due;
  for (auto& i : invokes_)
    if (!i.cancelled && i.due <= now) due.push_back({i.due, i.seq});
  // Pairs sort by due time, then by sequence number, so calls due together run in the order they
  // were made. Due times 1.5, 1.0 and 1.5 with numbers 4, 7 and 2 run as 7, 2, 4.
  std::sort(due.begin(), due.end());
  for (auto& [t, seq] : due) {
    // Looked up afresh by number, since an earlier call may have grown the list and moved its
    // entries. Calls added meanwhile are not in `due` and wait for the next frame.
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [s = seq](auto& i) { return i.seq == s; });
    if (it == invokes_.end() || it->cancelled) continue;
    auto o = it->ownerRef.lock();
    // Marked before it runs, so isInvoking() no longer counts this entry while the function runs,
    // and the function can schedule itself again under the same name.
    it->cancelled = true;
    if (!o || !o->alive()) continue;
    // Moved out of the entry, because the list may reallocate while the function is running.
    auto fn = std::move(it->fn);
    fn();  // may add or cancel delayed calls
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& i) { return i.cancelled; }),
                 invokes_.end());
}

// ---------------------------------------------------------------------------------------------
// Tasks

TaskHandle Engine::startTask(Component* owner, Task task, std::string_view name) {
  // From here on the engine holds the coroutine handle; resumeTasks() destroys the frame once the
  // task is marked stopped.
  Task::Handle h = task.release();
  if (!h) return {};
  return TaskHandle(launchTask(owner, h, name));
}

std::shared_ptr<detail::TaskState> Engine::startSubTask(Component* owner, Task task) {
  Task::Handle h = task.valid() ? task.release() : Task::Handle{};
  if (!h) {
    // An empty task yields a state that is already done, so the awaiting side gets a real state
    // and has nothing to wait for.
    auto s = std::make_shared<detail::TaskState>();
    s->done = true;
    return s;
  }
  return launchTask(owner, h, "");
}

// Registers a task with its owner and runs it up to its first wait. The task's entry is found
// again by index: what it runs may start more tasks and move the list.
std::shared_ptr<detail::TaskState> Engine::launchTask(Component* owner, Task::Handle h, std::string_view name) {
  // Must be set before the first resume: a task that awaits another one passes this owner on to
  // startSubTask().
  h.promise().owner = owner;
  auto state = h.promise().state;
  tasks_.push_back({owner, owner ? owner->weak_from_this() : std::weak_ptr<Object>{},
                    std::string(name), h});
  std::size_t index = tasks_.size() - 1;
  state->started = true;
  h.resume();
  if (h.done()) {
    state->done = true;
    // The finished frame is not destroyed here, only marked for the sweep at the end of
    // resumeTasks().
    tasks_[index].stopped = true;
  }
  return state;
}

void Engine::stopTask(const Component* owner, std::string_view name) {
  for (auto& t : tasks_)
    if (t.owner == owner && t.name == name && !t.stopped) {
      // Only marks the task, since it may be stopping itself and a running coroutine must not be
      // destroyed. Setting done as well tells holders of the state that it has ended.
      t.stopped = true;
      t.h.promise().state->done = true;
    }
}

void Engine::stopAllTasks(const Component* owner) {
  // Subtasks carry the owner of the task that awaited them, so they are stopped here too.
  for (auto& t : tasks_)
    if (t.owner == owner && !t.stopped) {
      t.stopped = true;
      t.h.promise().state->done = true;
    }
}

bool Engine::resumeOne(RunningTask& t) {
  Task::Handle h = t.h;
  h.resume();  // may append to tasks_, so `t` must not be used afterwards
  if (h.done()) {
    h.promise().state->done = true;
    return true;
  }
  return false;
}

void Engine::resumeTasks(bool endOfFrame) {
  // Tasks started during this pass lie beyond n and are not resumed in it; launchTask() has
  // already run them up to their first wait.
  std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RunningTask& t = tasks_[i];
    if (t.stopped) continue;
    auto o = t.ownerRef.lock();
    // A task started without an owner has no reference to lock and keeps running; only one whose
    // owner existed and is gone is stopped.
    if (t.owner && (!o || !o->alive())) {
      t.stopped = true;
      t.h.promise().state->done = true;
      continue;
    }
    detail::Wait& w = t.h.promise().wait;
    bool ready = false;
    using K = detail::Wait::Kind;
    // The late pass wakes EndOfFrame waits only. The switch below serves the earlier pass, where
    // an empty predicate counts as ready at once.
    if (endOfFrame) {
      ready = w.kind == K::EndOfFrame;
    } else {
      switch (w.kind) {
        case K::None: ready = true; break;
        case K::NextFrame: ready = clocks_.frameCount >= w.frame; break;
        case K::EndOfFrame: ready = false; break;
        case K::Until: ready = clocks_.gameTime >= w.until - 1e-9; break;
        case K::Predicate: ready = !w.predicate || w.predicate(); break;
      }
    }
    if (!ready) continue;
    // Cleared before the resume and not after it, so that a wait set while the coroutine runs is
    // kept.
    w = {};
    // The entry is indexed again after the resume, because new tasks may have moved the list and
    // left `t` dangling.
    if (resumeOne(tasks_[i])) tasks_[i].stopped = true;
  }
  // Frames are destroyed after the loop, when this pass has no more tasks to resume. remove_if
  // calls its predicate exactly once per entry, so no frame is destroyed twice.
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [](RunningTask& t) {
                                if (!t.stopped) return false;
                                t.h.destroy();
                                return true;
                              }),
               tasks_.end());
}

}  // namespace brim
