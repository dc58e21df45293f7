// The frame: posted work, start steps, fixed and frame updates, waits, drawing, clean-up.
#include "platform/engine.h"

#include <algorithm>

namespace brim {

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::post(std::function<void()> fn) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::drainPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postMutex_);
    // Taking the whole list under the lock and running it after the lock is released lets a posted
    // function call post() itself without deadlocking. What it posts waits for the next drain.
    work.swap(posted_);
  }
  for (auto& fn : work) fn();
}

void Engine::runStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Component*> waiting;
  // The size is read again on each pass, so components queued by a start() are started in the same
  // run. Those not active and enabled are kept for a later run.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c->alive() || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      waiting.push_back(c);
      continue;
    }
    // Set before the call, so a second entry for the same component is skipped.
    c->started_ = true;
    c->start();
  }
  pendingStart_ = std::move(waiting);
}

void Engine::runFixedStep() {
  // While this flag is set, gameTime() and deltaTime() report the fixed clock and kFixedStep, so
  // the same component code works in both kinds of update.
  clocks_.inFixedStep = true;
  clocks_.fixedTime += kFixedStep;
  // The count is taken once, so components added during the loop wait for the next step.
  std::size_t n = fixedUpdatables_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = fixedUpdatables_[i];
    if (c->started_ && c->enabled_ && c->alive() && c->entity_->activeInHierarchy_) c->fixedUpdate();
  }
  for (auto& s : subsystems_) s->fixedStep(*this, kFixedStep);
  clocks_.inFixedStep = false;
}

void Engine::runUpdates() {
  std::size_t n = updatables_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updatables_[i];
    if (c->started_ && c->enabled_ && c->alive() && c->entity_->activeInHierarchy_) c->update();
  }
}

void Engine::frame(float realSeconds) {
  realSeconds = std::max(0.0f, realSeconds);
  Clocks& c = clocks_;
  // After a long stall, game time advances by at most maxFixedSteps steps while realTime takes the
  // full amount. With a time scale of 0 no time is added, yet runUpdates() still runs.
  float scaled = std::min(realSeconds * c.timeScale, maxFixedSteps * kFixedStep);
  c.unscaledDeltaTime = realSeconds;
  c.realTime += realSeconds;
  c.deltaTime = scaled;
  c.gameTime += scaled;
  c.inFrame = true;
  accumulator_ += scaled;

  // 1. events and work handed over by other threads
  for (auto& s : subsystems_) s->pollEvents(*this);
  drainPosted();

  // 2. start steps, then the physics steps the accumulator holds
  runStarts();
  int steps = 0;
  // The small tolerance accepts a step that rounding left just short. Time worth 2.5 steps runs
  // two and keeps the half for the next frame.
  while (accumulator_ + 1e-9 >= kFixedStep && steps < maxFixedSteps) {
    runFixedStep();
    accumulator_ -= kFixedStep;
    ++steps;
    // Lets components created during the step start before the next step or the frame update.
    runStarts();
  }
  if (steps == maxFixedSteps && accumulator_ >= kFixedStep) accumulator_ = 0;

  // 3. frame steps
  runUpdates();

  // 4. delayed calls and tasks
  runInvokes();
  resumeTasks(false);

  // 5. rendering and visibility
  if (renderingEnabled)
    for (auto& s : subsystems_) s->render(*this);
  for (auto& s : subsystems_) s->afterRender(*this);

  // 6. end of frame
  resumeTasks(true);
  flushDestroyed();
  compactLists();
  applySceneLoad();
  // Counted after the last tasks have run: a task that awaits NextFrame in frame 7 stores 8 and is
  // resumed in the following frame.
  ++c.frameCount;
  c.inFrame = false;
}

}  // namespace brim
