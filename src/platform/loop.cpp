/*
 * Paces frames by the steady clock and drives the engine, either until it asks to quit or, through
 * Runner, for a bounded number of frames.
 */
#include "platform/loop.h"

#include <cmath>
#include <thread>

namespace brim {

// Rates below 1 count as 1, so zero gives a one-second period instead of a division by zero.
WindowClock::WindowClock(float fps)
    : period_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / std::max(1.0f, fps)))) {}

float WindowClock::tick() {
  auto now = std::chrono::steady_clock::now();
  if (first_) {
    first_ = false;
    last_ = now;
    return std::chrono::duration<float>(period_).count();
  }
  auto next = last_ + period_;
  if (now < next) {
    std::this_thread::sleep_until(next);
    now = std::chrono::steady_clock::now();
  }
  float dt = std::chrono::duration<float>(now - last_).count();
  // Restarts from the actual time, so a late frame is not made up by shorter waits.
  last_ = now;
  return dt;
}

void runLoop(Engine& engine, FrameClock& clock) {
  while (!engine.quitRequested()) engine.frame(clock.tick());
}

bool Runner::start(std::string_view scene) {
  if (!engine_.loadScene(scene)) return false;
  engine_.loadPendingSceneNow();
  return true;
}

bool Runner::start(int buildIndex) {
  if (!engine_.loadScene(buildIndex)) return false;
  engine_.loadPendingSceneNow();
  return true;
}

void Runner::seconds(float s) {
  // The small slack absorbs rounding: a quotient of 60.00001 gives 60 frames, not 61.
  int n = static_cast<int>(std::ceil(s / clock_.frameSeconds() - 1e-4));
  frames(n);
}

bool Runner::until(const std::function<bool()>& done, float maxSeconds) {
  // With zero or negative time no frame runs and done is not called.
  int n = static_cast<int>(std::ceil(maxSeconds / clock_.frameSeconds()));
  for (int i = 0; i < n; ++i) {
    frame();
    if (done()) return true;
  }
  return false;
}

}  // namespace brim
