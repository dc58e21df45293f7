// Clocks that feed the frame loop, and the loops themselves.
//
// The windowed game runs on `WindowClock` (real time, paced to a frame rate); headless runs (tests,
// benchmarks, tools) use `VirtualClock`, whose frames all have the same length, so the same inputs
// give the same run. `Runner` is the headless driver that tests and tools share.
#pragma once

#include <chrono>
#include <functional>

#include "platform/engine.h"

namespace brim {

/// Where frame lengths come from.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  /// Waits as needed and returns the length of the frame that is about to run, in real seconds.
  virtual float tick() = 0;
};

/// Fixed-length frames, no waiting.
class VirtualClock final : public FrameClock {
 public:
  /// Frames of `frameSeconds` each, with no waiting.
  explicit VirtualClock(float frameSeconds = 1.0f / 60) : frame_(frameSeconds) {}
  /// The fixed frame length, at once.
  float tick() override { return frame_; }
  /// The frame length.
  float frameSeconds() const { return frame_; }

 private:
  float frame_;
};

/// Real time, paced to at most `fps` frames a second.
class WindowClock final : public FrameClock {
 public:
  /// At most `fps` frames a second.
  explicit WindowClock(float fps = 60);
  /// Sleeps until the next frame is due and returns the real time since the last one.
  float tick() override;

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point last_;
  bool first_ = true;
};

/// Runs frames until the engine is asked to quit.
void runLoop(Engine& engine, FrameClock& clock);

/// The headless driver: runs frames on a virtual clock.
class Runner {
 public:
  /// Drives `engine` with frames of `frameSeconds`.
  explicit Runner(Engine& engine, float frameSeconds = 1.0f / 60) : engine_(engine), clock_(frameSeconds) {}
  /// Loads a scene and builds it at once.
  bool start(std::string_view scene);
  /// Loads a scene by build index and builds it at once.
  bool start(int buildIndex);
  /// Runs one frame.
  void frame() { engine_.frame(clock_.tick()); }
  /// Runs n frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  /// Runs frames for about this much real (clock) time.
  void seconds(float s);
  /// Runs frames until `done` holds (checked after each frame) or `maxSeconds` of clock time pass;
  /// returns whether `done` held.
  bool until(const std::function<bool()>& done, float maxSeconds);
  /// The engine.
  Engine& engine() { return engine_; }
  /// The frame length.
  float frameSeconds() const { return clock_.frameSeconds(); }

 private:
  Engine& engine_;
  VirtualClock clock_;
};

}  // namespace brim
