// Simple stand-in templates for the level scene, until the real art and physics templates exist.
//
// They carry only what the level builder and the play code look entities up by: names, tags and
// child order. The object templates are named after their TypeOfObj kinds ("Triangle_N", ...).
// `buildPlaceholderLevelScene` lays out a level scene with the builder wired to them; tests use
// it, and so can any tool that needs a level scene before the real one exists.
#pragma once

#include <string>
#include <vector>

namespace brim {

class Engine;

/// Template names of the level scene's fixed objects.
inline constexpr const char* kGlassTemplate = "Glass";
inline constexpr const char* kTapTemplate = "Tap";
inline constexpr const char* kExternalColliderTemplate = "ExternalCollider";
inline constexpr const char* kHintTemplate = "Hint";
inline constexpr const char* kAnimationTemplate = "Animation";
/// The scene's own camera, replaced at level start by the template "Main Camera 2".
inline constexpr const char* kSceneCameraTemplate = "Main Camera";

/// The 14 object template names, index = TypeOfObj value.
std::vector<std::string> objectTemplateNames();

/// Registers the object templates, the glass, the tap, the external collider, the hint, the
/// tutorial animation, "Main Camera" and "Main Camera 2" (a later registration replaces them).
void registerPlaceholderTemplates(Engine& engine);

/// Builds a level scene from the placeholder templates: camera, glass, tap, external collider,
/// hint, the inactive tutorial animation and the level builder wired to them; the builder runs
/// once all of them exist.
void buildPlaceholderLevelScene(Engine& engine);

}  // namespace brim
