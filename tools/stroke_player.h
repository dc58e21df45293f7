// Plays a level headless the way a player would: one stroke drawn through the real input path at a
// finger's pace, the finger lifted, then the game left to run until the level is decided.
//
// The stroke is a list of world points. The player presses at the first point, moves the pointer
// along the polyline at `fingerSpeed` world units per second (one pointer position per frame, each
// converted to window pixels through the main camera) and lifts at the last point. Then it runs
// frames until the level is won (and `afterWin` seconds more, so the result is stored and the
// level-complete panel is open), until the level scene asks to be reloaded (a restart: the player
// stops there and reports the state just before the reload), or until `maxSeconds` of game time
// have passed since the scene was loaded.
//
// Everything it reads is read at the end of a frame, after the frame's delayed calls, so a restart
// is seen with the counts it had. The same engine set-up, stroke and random seed give the same
// result, down to the hash of the particles' final positions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/loop.h"

namespace brim {

/// How one level was decided.
struct PlayResult {
  int level = 0;                  ///< the level number played
  std::string outcome;            ///< "won", "restarted" or "timeout"
  int caught = 0;                 ///< particles the glass caught (the fill sensor's count)
  int leftView = 0;               ///< reports of particles leaving the view
  float ink = 0;                  ///< ink left, 0 to 1
  int stars = 0;                  ///< stars earned (0 unless won)
  float gameSeconds = 0;          ///< game time from the scene load to the outcome
  int particles = 0;              ///< particles alive at the end (water, caught and vapour)
  std::uint64_t particleHash = 0; ///< hash of the particles' final positions, in creation order
  bool strokeReleased = false;    ///< whether the stroke started the physics (a line was left)
  float maxGlassTilt = 0;         ///< the glass's largest turn from upright so far, degrees (not in json())

  /// The result as one compact JSON line (fixed member order and number formats).
  std::string json() const;
};

/// Settings of a play.
struct StrokePlayerDef {
  float fingerSpeed = 5;     ///< world units per second along the stroke
  float maxSeconds = 60;     ///< game seconds after the scene load before a timeout
  float afterWin = 2.2f;     ///< game seconds run after the win (the result is stored at 2)
  /// Called at the end of the frame in which the level scene asked to be reloaded, while it still
  /// stands (to take its last picture, for instance).
  std::function<void()> beforeReload;
};

/// Draws a stroke into the running level scene and runs the level to its outcome.
class StrokePlayer {
 public:
  /// Plays in the level scene that `runner`'s engine has loaded.
  explicit StrokePlayer(Runner& runner, StrokePlayerDef def = {});
  ~StrokePlayer();
  StrokePlayer(const StrokePlayer&) = delete;
  StrokePlayer& operator=(const StrokePlayer&) = delete;

  /// Draws the stroke: press at the first point, move at the finger's pace, lift at the last.
  /// Fewer than one point draws nothing. Returns false when the level was decided meanwhile.
  bool draw(const std::vector<Vec2>& worldPoints);
  /// Runs frames until the outcome and reports it.
  PlayResult runToOutcome();
  /// draw() then runToOutcome().
  PlayResult play(const std::vector<Vec2>& worldPoints);

  /// Whether the level scene asked to be reloaded (the play is over).
  bool restarted() const;
  /// The latest end-of-frame reading of the level (as runToOutcome would report it now).
  PlayResult current() const;

  struct State;

 private:
  void frame();
  bool decided() const;
  Runner& runner_;
  StrokePlayerDef def_;
  std::shared_ptr<State> state_;
};

/// Hash of the positions of every particle alive now, in creation order (FNV-1a over the bits).
std::uint64_t hashParticles(Engine& engine, int* count = nullptr);

}  // namespace brim
