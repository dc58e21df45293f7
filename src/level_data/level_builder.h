// The level builder: fills the one generic level scene from the current level's record.
//
// `LoadLevelInScene` builds in its creation step, which the engine runs for the whole scene tree
// before any start step, so the play controller finds the created objects by tag at level start.
// It reads `currentLevel` and the parsed `jsonStr` (DataHandler::levelDatabase) from the data
// holder, creates every placed object from its kind's template, lays out the hint line, places the
// glass and the tap, moves the external collider onto the tap, swaps in the camera template and,
// on level 1, shows the tutorial animation. `StartMainCamera` does the camera swap alone.
//
// A database that does not parse, a level number out of range or an unknown kind leaves a log
// line and builds what it can (never a crash); the camera swap and the tutorial still happen.
#pragma once

#include <string>
#include <vector>

#include "level_data/level_records.h"
#include "platform/scene.h"

namespace brim {

/// Name of the scene's own camera object, replaced by the camera template.
inline constexpr const char* kMainCameraName = "Main Camera";
/// Name of the camera template that replaces it.
inline constexpr const char* kMainCameraTemplate = "Main Camera 2";
/// World scale, in both axes, that the builder keeps the third child of a rotator kind at.
inline constexpr float kRotatorChildScale = 0.3f;
/// Scale factor of the tap (mirrored in x when it pours left).
inline constexpr float kTapScale = 0.35f;

/// Builds the current level into the scene when the scene is created.
class LoadLevelInScene : public Component {
 public:
  /// One template name per TypeOfObj value; index k is used for kind k.
  std::vector<std::string> objectTemplates;
  /// The water tap.
  Ref<Entity> particleSource;
  /// The object moved onto the tap after the tap is placed.
  Ref<Entity> externalCollider;
  /// The glass.
  Ref<Entity> glass;
  /// The hint line: an entity with a LineRenderer.
  Ref<Entity> hint;
  /// The tutorial animation, shown on level 1 only.
  Ref<Entity> animation;
  /// Index of the current level in `levelInfo` (current level number - 1), set by the build.
  int level = 0;

  /// Creation step: the build.
  void awake() override;

 private:
  void placeObjects(const LevelData& record);
  void layOutHint(const LevelData& record);
  void placeGlassAndTap(const LevelData& record);
};

/// Swaps the camera when its scene is created.
class StartMainCamera : public Component {
 public:
  /// Creation step: the camera swap.
  void awake() override;
};

/// The camera swap: deactivates "Main Camera" and instantiates "Main Camera 2" in its place.
/// Nothing happens without a "Main Camera" (or, with a log line, without the template). Returns
/// the new camera object, or nullptr.
Entity* swapMainCamera(Engine& engine);

/// The tap's rotation about z (degrees) and its scale factors for a `dir` value.
struct TapPlacement {
  float rotation = 0;  ///< degrees about z
  Vec3 scale{kTapScale, kTapScale, kTapScale};  ///< local scale; x negative when mirrored
};
/// Right (0): 90 degrees; Left (2): 270 degrees, mirrored in x; any other value: 0 degrees.
TapPlacement tapPlacementFor(int dir);

}  // namespace brim
