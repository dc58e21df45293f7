// Game time, frame time, time since the scene was loaded, the fixed physics step and the global
// time scale.
//
// The loop (engine.h) advances the clocks. Game time is scaled: at a time scale of 0 it stands still,
// and so do timed waits, delayed calls and physics; frame time and real time always run. Inside a
// physics step `gameTime()` is the physics clock, so code that runs once per step sees each step's
// own time.
#pragma once

#include <cstdint>

namespace brim {

/// Length of one physics step in game seconds.
inline constexpr float kFixedStep = 0.02f;

/// The clocks of one running engine.
struct Clocks {
  double gameTime = 0;        ///< scaled seconds since the engine started (frame start)
  double fixedTime = 0;       ///< scaled seconds of physics simulated so far
  double realTime = 0;        ///< unscaled seconds since the engine started
  double sceneLoadTime = 0;   ///< gameTime when the current scene was loaded
  float deltaTime = 0;        ///< scaled length of the current frame
  float unscaledDeltaTime = 0;///< real length of the current frame
  float timeScale = 1;        ///< 0 stops game time
  bool inFixedStep = false;   ///< true while physics steps run
  bool inFrame = false;       ///< true while a frame runs
  std::uint64_t frameCount = 0;///< frames completed before the current one
};

/// The clocks of the current engine (a zeroed set when none runs).
const Clocks& clocks();
/// Game time in seconds: the physics clock inside a physics step, else the frame's game time.
float gameTime();
/// Scaled length of the current frame (the step length inside a physics step).
float deltaTime();
/// Real seconds since start, not affected by the time scale.
float realTime();
/// Game seconds since the current scene was loaded (what moving obstacles run on).
float timeSinceSceneLoad();
/// The global time scale.
float timeScale();
/// Sets the global time scale (0 pauses the game: game time, waits, delayed calls, physics).
void setTimeScale(float scale);
/// Index of the current frame.
std::uint64_t frameCount();

}  // namespace brim
