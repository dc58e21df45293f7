// The play controller of the level scene: level start, drawing and ink, the physics start, and the
// small outcome steps the water and the glass call.
//
// Level start (start step, after the level builder has filled the scene): the pencil's sound from
// "SFX", the rate milestone hook, the coin label, the glass walls' edge settings, the glass and the
// obstacles frozen (static), the hints hidden and handed to the glass, the shared line colour.
//
// Frame step, once per frame, in this order: the pencil; pointer down (a new "Line", unless the
// touch went to a UI control); pointer held (ink charged over free space at 1/25 per unit, points
// sampled every 0.02 of travel, one "Collider" segment per new point, three rays from the newest
// segment that block drawing across other objects and show the prediction line "PreDictLine");
// pointer released (the line becomes a heavy bullet body; the first such release sets the glass and
// the obstacles free and opens the taps); the pointer's world position is kept for the next frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/image.h"
#include "platform/physics.h"
#include "platform/rate.h"
#include "platform/scene.h"
#include "play/line_parts.h"

namespace brim {

class LineRenderer;
struct PointerStep;
class Slider;
class Label;
class Image;

/// Ink used per world unit of finger travel over free space (the whole ink lasts 25 units).
inline constexpr float kInkPerUnit = 1.0f / 25;
/// Finger travel that must accumulate before a new point is sampled.
inline constexpr float kSampleDistance = 0.02f;
/// Height of a segment's box, and width of every drawn polyline.
inline constexpr float kSegmentThickness = 0.05f;
/// A released line's mass: its automatic mass times this.
inline constexpr float kLineMassFactor = 500;
/// Cap (and join) vertices of drawn polylines.
inline constexpr int kLineCapVertices = 90;
/// Sorting order of a segment's polyline when it is created (LineRendParent sets 3 afterwards).
inline constexpr int kSegmentCreationSortingOrder = -51;
/// Sorting order of the prediction line.
inline constexpr int kPredictSortingOrder = 2;
/// Alpha of the prediction line.
inline constexpr float kPredictAlpha = 0.5f;
/// Particles leaving the view that restart the level.
inline constexpr int kWaterLossCount = 105;
/// The one level on which water leaving the view never restarts it.
inline constexpr int kNoWaterLossLevel = 53;
/// Seconds from the water loss to the reload.
inline constexpr float kWaterLossReloadDelay = 2;

/// Names the drawing and the level start use.
inline constexpr const char* kLineName = "Line";  ///< a drawn line (its segments are its children)
inline constexpr const char* kSegmentName = "Collider";  ///< each segment of a drawn line
inline constexpr const char* kGlassTag = "GlassParent";  ///< tag of the glass's body
inline constexpr const char* kHintTag = "Hint";  ///< tag of the hint line
inline constexpr const char* kGlassBodyName = "GlassBody";  ///< the glass's walls, moved slightly inward at the start
inline constexpr const char* kCoinCountName = "CoinCount";  ///< the HUD label of the coins owned
inline constexpr const char* kAnimationName = "Animation";  ///< the tutorial, hidden at the first stroke

/// The play controller.
class GameManager : public Component {
 public:
  // Settings given by the scene.
  /// Colour of drawn lines.
  Color lineColor{0.15f, 0.15f, 0.2f, 1};
  /// Material shared by every drawn line and the prediction line; level start sets its colour.
  std::shared_ptr<LineMaterial> lineMaterial = std::make_shared<LineMaterial>();
  /// The pencil picture that follows the finger (drawing sound, TrignometricRotation wobble).
  Ref<Entity> Pencil;
  /// Glass faces, shown by the glass's fill sensor.
  Texture SurpriseGlass, HappyGlass;
  /// The glass's face while the restart cue shows.
  Texture SadGlass;
  /// The restart cue: shown a second before a failed attempt reloads; its first label says why.
  Ref<Entity> restartCue;
  /// The ink left, 0 to 1, full when the level starts.
  Ref<Slider> PenCapacity;
  /// The ink left in whole percent ("73 %").
  Ref<Label> PenPercent;
  /// The three stars of the level screen.
  Ref<Image> Star1, Star2, Star3;
  /// Switched on at level over.
  Ref<Entity> levelOverCollider;
  /// The game's store page address (used by the rate prompt).
  std::string gameLink;
  /// Material of drawn segments; the density sets a line's weight against the water.
  ColliderDef segmentMaterial{.density = 1, .friction = 0.4f, .restitution = 0};

  // State.
  /// The glass's body (tagged "GlassParent").
  Ref<Entity> Glass;
  /// The taps (tagged "Interactive").
  std::vector<Ref<Entity>> waterTap;
  /// The hint objects found at level start.
  std::vector<Ref<Entity>> Hint;
  /// The obstacles (tagged "Obstacle") found at level start.
  std::vector<Ref<Entity>> Obs;
  /// Released lines, in release order.
  std::vector<Ref<Entity>> listLine;
  /// The points of the line being drawn.
  std::vector<Vec2> listPoint;
  /// The line being drawn.
  Ref<Entity> currentLine;
  /// The newest live segment of the current line.
  Ref<Entity> currentColliderObject;
  /// The box of currentColliderObject.
  Ref<BoxCollider> currentSegmentBox;
  /// The prediction line while drawing is blocked.
  Ref<Entity> TemLine;
  /// The polyline most recently created (segment or prediction line).
  Ref<LineRenderer> lines;
  /// The three obstacle rays of the latest check (their colliders are valid in that frame only).
  RayHit hit_1, hit_2, hit_3;
  /// The pointer's world position at the end of the previous frame.
  Vec3 LastMosPos{};
  /// Pointer travel accumulated since the last sampling.
  float mosDis = 0;
  /// False when the current touch began on a UI control.
  bool allowDrawing = true;
  /// True while drawing is blocked (true means blocked).
  bool canCreate = false;
  /// Number of physics starts, 0 or 1.
  std::int32_t clickCont = 0;
  /// Particles that left the view.
  std::int32_t WatrCont = 0;
  /// Set at level over.
  bool levelWon = false;

  /// Level start.
  void start() override;
  /// The frame step: the pointer, once for each of this frame's pointer events in order (once
  /// with the pointer as it is when there were none).
  void update() override;

  /// Creates a new empty "Line" and makes it currentLine (the argument is not used).
  void CreateLine(Vec2 screenPosition);
  /// One particle left the view: the 105th (not on level 53, not after a win) reloads 2 s later.
  void WaterCheck();
  /// The level-over step: won, glass frozen, levelOverCollider on, pencil hidden, no reload.
  void LevelOver();
  /// Counts a retry and reloads the level scene.
  void RelScene();
  /// Makes every released line kinematic and takes it out of the simulation.
  void StopAllPhysics();
  /// Shows the restart cue with its reason, and the glass's sad face.
  void ShowRestartCue(const std::string& why);
  /// Hides the restart cue; the glass gets back the face it had.
  void HideRestartCue();

  // Rate prompt (game_manager_rate.cpp).
  /// Shows the rate prompt with the store page gameLink.
  void OnRatePopUp();
  /// Asks for the platform's in-app review dialog (there is none on this platform).
  void RequestReview();
  /// The rate prompt's answer: "Declined" and "Remind" are only logged; "Rate" opens gameLink.
  void OnRateUSPopupComplete(MessageState state);
  /// Registers OnRateUSPopupComplete with the rate prompt's completion event.
  void onEnable() override;
  /// Withdraws it.
  void onDisable() override;

  /// The ink left, 0 to 1 (the slider's value).
  float ink() const;

 private:
  void pointerStep(const PointerStep& step);
  void setInk(float value);
  void showInk();
  void hidePencil();
  void setWobble(bool on);
  void drawStep(Vec3 W, Vec2 P);
  void addSegment(Vec2 a, Vec2 b);
  void checkObstacles(Vec3 W, Vec2 P);
  void blockDrawing();
  Entity* createPredictionLine(Entity& from);
  void resumeDrawing();
  void releaseStep();
  void startPhysics();
  void rateMilestoneStep(int level);

  float inkWithoutSlider_ = 1;  // the ink when the scene gives no slider
  int rateHandler_ = 0;          // the registered rate prompt handler, 0 when none
  Vec3 stepWorld_{};            // the pointer's world position in the step being run
};

}  // namespace brim
