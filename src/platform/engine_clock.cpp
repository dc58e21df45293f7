// The clocks as the game reads them, and the task awaiters that need the engine.
#include "platform/engine.h"

#include <algorithm>

namespace brim {

// ---------------------------------------------------------------------------------------------
// Clocks

namespace {
const Clocks kNoClocks{};
}

const Clocks& clocks() { return Engine::exists() ? Engine::current().clocks() : kNoClocks; }
float gameTime() {
  const Clocks& c = clocks();
  return static_cast<float>(c.inFixedStep ? c.fixedTime : c.gameTime);
}
float deltaTime() {
  const Clocks& c = clocks();
  return c.inFixedStep ? kFixedStep : c.deltaTime;
}
float realTime() { return static_cast<float>(clocks().realTime); }
float timeSinceSceneLoad() {
  const Clocks& c = clocks();
  return static_cast<float>((c.inFixedStep ? c.fixedTime : c.gameTime) - c.sceneLoadTime);
}
float timeScale() { return clocks().timeScale; }
void setTimeScale(float scale) {
  if (Engine::exists()) Engine::current().clocks().timeScale = std::max(0.0f, scale);
}
std::uint64_t frameCount() { return clocks().frameCount; }

// ---------------------------------------------------------------------------------------------
// Tasks: the awaiters that need the engine.

Task::promise_type::WaitAwaiter Task::promise_type::await_transform(NextFrame) {
  // Inside a frame the next frame is frameCount + 1; between frames it is the one about to run.
  const Clocks& c = clocks();
  return {this, {detail::Wait::Kind::NextFrame, 0, c.frameCount + (c.inFrame ? 1 : 0), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(EndOfFrame) {
  return {this, {detail::Wait::Kind::EndOfFrame, 0, frameCount(), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(Seconds s) {
  return {this, {detail::Wait::Kind::Until, double(gameTime()) + s.seconds, frameCount(), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(WaitUntil w) {
  return {this, {detail::Wait::Kind::Predicate, 0, frameCount(), std::move(w.predicate)}};
}
Task::promise_type::SubTaskAwaiter Task::promise_type::await_transform(Task&& sub) {
  return {this, Engine::current().startSubTask(owner, std::move(sub))};
}

}  // namespace brim
