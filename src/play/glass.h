// The glass's three sensors, which decide the level.
//
// `GlassFill` (inside the glass) catches free water (tag "DynamicParticle"): each catch re-tags the
// particle "InGlassWater", slows it and lightens it; every catch up to the 100th re-arms the
// stalled-water `Check` 5 seconds later; the 101st wins: stars from the ink left, the happy face,
// the win sound and effects, the level-over step and the result stored at once (stars, the last
// level won, the level-complete event, the progress upload), so that leaving the level before the
// panel opens loses nothing; `nextScene` opens the level-complete panel 2 seconds later. A second
// before a `Check` reloads the level, the play controller's restart cue says why, with the sad
// face. `ObstacleInGlass` marks the level as failed when an object tagged "Obstacle" enters; from
// then on nothing is counted. `GlassOut` (around the glass) gives spilled water its full weight
// back, and runs the interstitial cadence at level start.
#pragma once

#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/scene.h"

namespace brim {

class GameManager;

/// Tag of water caught by the glass.
inline constexpr const char* kCaughtTag = "InGlassWater";
/// Tag of objects that fail the level when they fall into the glass.
inline constexpr const char* kObstacleTag = "Obstacle";
/// Particles caught to win.
inline constexpr int kWinCount = 101;
/// Index of the level-complete panel among the children of "Canvas".
inline constexpr int kLevelCompletePanelIndex = 10;
/// Index of the first of the panel's three star pictures.
inline constexpr int kPanelFirstStarIndex = 2;
/// Seconds before a failed attempt reloads at which the restart cue shows why (the reload's own
/// time does not change).
inline constexpr float kRestartCueLead = 1;
/// Restart cue: the water stopped arriving before the glass was full.
inline constexpr const char* kOutOfWaterText = "Out of water";
/// Restart cue: 105 particles left the view.
inline constexpr const char* kSpilledText = "Too much water spilled";
/// Restart cue: an obstacle in the glass stopped the counting.
inline constexpr const char* kObstacleInGlassText = "Something fell into the glass";

/// Stars earned for the ink left (0 to 1): 3 from 75 %, 2 from 50 %, 1 from 25 %, else 0.
int starsForInk(float ink);
/// The star string after winning `level` (1-based) with `stars`: a longer record is kept, a
/// shorter one is padded; unchanged when the level already holds as many stars or more.
std::string mergeStars(const std::string& starCount, int level, int stars);

/// The fill sensor: counts the water that arrives and declares the win.
class GlassFill : public Component {
 public:
  /// The fill sensor of the current scene (one per process), or nullptr.
  static GlassFill* instance;

  /// The scene's play controller, set at scene start.
  Ref<GameManager> gm;
  /// Water particles caught so far.
  int trigCont = 0;
  /// The ink left (0 to 1), copied here by the drawing.
  float penCapacity = 0;
  /// The hint objects, handed over at level start and shown by the hint command.
  std::vector<Ref<Entity>> Hints;
  /// Stars earned, 0 to 3.
  int Star = 0;
  /// An obstacle is in the glass: nothing more is counted.
  bool hasLevelFailed = false;
  /// The level is won.
  bool hasLevelWon = false;

  /// Creation: registers as `instance` when no live one is registered.
  void awake() override;
  /// Scene start: finds the play controller, clears the failed and won flags.
  void start() override;
  /// Fill sensor entry: catching and the win.
  void onSensorEnter(Collider& other) override;
  /// Unregisters.
  void onDestroy() override;

  /// The stalled-water restart (run as a delayed call): retry counted, the scene reloads.
  void Check();
  /// Schedules Check 8 seconds later (the tap has closed).
  void ResetLevel();
  /// Opens the level-complete panel with its stars and reveals the free-spin button (2 seconds
  /// after the win; the result was stored at the win).
  void nextScene();
  /// The restart cue's face: sad (true), or back to the face it replaced (false).
  void showSadFace(bool on);
  /// Won, and the level-complete panel has not opened yet.
  bool wonBeforePanel() const { return hasLevelWon && isInvoking("nextScene"); }

 private:
  void showFace(bool happy);
  void playWinEffects();
  void storeResult();
  void scheduleCheck(float delay);
  void cancelChecks();
  Texture faceBeforeCue_;
  bool sad_ = false;
};

/// The obstacle sensor: an obstacle in the glass fails the level.
class ObstacleInGlass : public Component {
 public:
  /// Obstacle sensor entry.
  void onSensorEnter(Collider& other) override;
};

/// The outer sensor: spilled water falls at full weight again; runs the interstitial cadence.
class GlassOut : public Component {
 public:
  /// Level start: the interstitial cadence.
  void start() override;
  /// Outer sensor entry.
  void onSensorEnter(Collider& other) override;
};

}  // namespace brim
