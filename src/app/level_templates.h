// The level scene's templates: the 14 placeable objects, the glass, the tap and its collider, the
// hint line, the tutorial, the two cameras and the water particle.
//
// Object kinds (all 1 x 1 world unit before the level's scale):
//   N  fixed solid (stone grey)              O  "Obstacle": frozen until the first release, then
//   H  "Hot" solid that turns water to          falls (wooden)
//      vapour (glowing red)                   vapour  a "Hot" vent puffing steam (1 x 0.5)
//   rotator  a free paddle wheel on a hinge   Square_T  a square sliding left and right
//   line_Rotator_C / _E  a bar turning on a motor hinge about its centre / its left end (1.5 long)
// The rotating kinds keep their pin as child 2 (the builder holds it at world size 0.3).
//
// The glass ("Glass", origin at the centre of its inner floor) is 1.0 wide and 1.4 tall inside and
// stands on a small static shelf, so a level can put it anywhere: "GlassParent" (the body, frozen
// until the first release, then dynamic) holds "GlassBody" (the two edge walls, the foot, the
// walls' solid backs), "Fill" (the face sprite, then the fill sensor up to 85 % of the height),
// "OuterSensor" (beside the walls), "ObstacleSensor" (inside) and the inactive "LevelOverLid" that
// closes the glass at the win: a solid edge on the rims and its picture, drawn like the glass, that
// swings shut.
//
// The water particle: radius 0.05, density 100 (mass about 0.79), friction 0.05, no bounce, a blue
// soft sprite and a short trail; it is a bullet while it moves faster than 5 units a second
// (ContinuousWhenFast), so a fast jet cannot pass through a wall. The glass itself is a plain body
// with thick backs behind its edge walls: a bullet glass full of water sinks through its support.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace brim {

/// Template name of the glass.
inline constexpr const char* kGlassTemplateName = "Glass";
/// Template name of the tap.
inline constexpr const char* kTapTemplateName = "Tap";
/// Template name of the tap's solid shape.
inline constexpr const char* kExternalColliderTemplateName = "ExternalCollider";
/// Template name of the hint line.
inline constexpr const char* kHintTemplateName = "Hint";
/// Template name of the tutorial.
inline constexpr const char* kAnimationTemplateName = "Animation";
/// Name of the level-over lid inside the glass (the play controller's levelOverCollider).
inline constexpr const char* kLevelOverLidName = "LevelOverLid";
/// Name of the lid's picture (a child of the lid), which swings shut when the lid comes on.
inline constexpr const char* kLidPictureName = "LidPicture";
/// Seconds the lid's picture takes to swing shut.
inline constexpr float kLidCloseSeconds = 0.45f;
/// Degrees the lid stands open (about its hinge on the glass's left rim) before it swings shut.
inline constexpr float kLidOpenAngle = 105;

/// Water calibration: the particle and the drawn line's material.
struct WaterCalibration {
  float particleRadius = 0.05f;   ///< collider radius, world units
  float particleDensity = 100;    ///< mass per unit area (0.79 per particle)
  float particleFriction = 0.05f; ///< water slides
  /// Drawn segments: a 3-unit line weighs 150 after the x500 rule, as much as a tap's water. A
  /// lighter line lying loaded on the glass's rim lets the solver kick the glass over.
  float segmentDensity = 2;
};
/// The calibration the templates use.
inline constexpr WaterCalibration kWater{};

/// The 14 object template names, index = TypeOfObj value ("Triangle_N", ...).
std::vector<std::string> levelObjectTemplateNames();

/// Registers every template of the level scene (a later registration replaces an earlier one).
void registerLevelTemplates(Engine& engine);

}  // namespace brim
