// Authoring scenes: one hand-laid level per file, built into a real scene for the exporter.
//
// A level is designed as an authoring scene, a JSON file of ours named by its level number
// ("assets/authoring/7.json" is scene "7"):
//
//   {"teaches": "a cup wall",
//    "tap": {"pos": {"x": -1.6, "y": 3.6}, "rotation": 0},
//    "glass": {"x": 1.4, "y": -3.6},
//    "objects": [{"kind": "Square_N", "pos": {"x": 0.2, "y": 0.4}, "rotation": 30.5,
//                 "scale": {"x": 1.2, "y": 0.3}}],
//    "hint": [{"x": -2.2, "y": 2}, {"x": 0.9, "y": -1.6}]}
//
// The tap is placed and turned freely (its pouring direction is read back from the turn), every
// object by kind name, position, free rotation in degrees and scale; the hint is a polyline.
// Loading the scene instantiates the same templates that play uses (glass, tap, hint line, the
// kinds' objects, the camera) and a `LevelReferences` wired to them, so the exporter reads the
// layout back from the entities' transforms, never from the file.
//
// A file that is missing, does not parse or names an unknown kind builds nothing but a log line;
// the exporter then has nothing to export and the chain stops there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level_data/level_records.h"

namespace brim {

class Engine;
class LevelReferences;

/// The tap as laid out: free rotation in degrees (its direction is read back from it).
struct AuthoringTap {
  Vector2D pos;                     ///< world position
  float rotation = 0;               ///< degrees about the screen axis, counter-clockwise
  Vector2D scale{0.35f, 0.35f};     ///< the picture's scale in the authoring view

  template <class V>
  void fields(V& v) {
    v("pos", pos);
    v("rotation", rotation);
    v("scale", scale);
  }
};

/// One placed object as laid out.
struct AuthoringObject {
  std::string kind;                 ///< a TypeOfObj name ("Square_N", "rotator", ...)
  Vector2D pos;                     ///< world position
  float rotation = 0;               ///< degrees about the screen axis, any value
  Vector2D scale{1, 1};             ///< own scale factors

  template <class V>
  void fields(V& v) {
    v("kind", kind);
    v("pos", pos);
    v("rotation", rotation);
    v("scale", scale);
  }
};

/// One authoring scene file.
struct AuthoringScene {
  std::string teaches;                  ///< what the level teaches (for the designer; not exported)
  AuthoringTap tap;                     ///< the tap
  Vector2D glass;                       ///< world position of the glass
  std::vector<AuthoringObject> objects; ///< placed objects, in the order they are stored
  std::vector<Vector2D> hint;           ///< the hint polyline's points

  template <class V>
  void fields(V& v) {
    v("teaches", teaches);
    v("tap", tap);
    v("glass", glass);
    v("objects", objects);
    v("hint", hint);
  }
};

/// The template names an authoring scene instantiates (the same ones play uses).
struct AuthoringTemplates {
  std::vector<std::string> objects;  ///< one template per TypeOfObj value, index = kind
  std::string glass;                 ///< the glass
  std::string tap;                   ///< the tap
  std::string hint;                  ///< the hint line (an entity with a LineRenderer)
  std::string camera;                ///< the scene camera; empty: none
};

/// How authoring scenes are built.
struct AuthoringSceneDef {
  AuthoringTemplates templates;      ///< what to instantiate
  std::filesystem::path folder;      ///< where the N.json files are
  std::filesystem::path database;    ///< the database file the exporter reads and writes; empty: default
  bool exportOnStart = false;        ///< the exporter runs in the scene's start step
  std::string lastScene = "50";      ///< the scene whose export ends the chain (registration sets it)
};

/// The kind for a TypeOfObj name ("line_Rotator_C" -> 12), or nothing.
std::optional<int> kindFromName(const std::string& name);

/// Parses an authoring scene; empty (with the reason) when the text is not one or names an
/// unknown kind.
std::optional<AuthoringScene> parseAuthoringScene(const std::string& text, std::string* why = nullptr);

/// The authoring scene file of level `n` in `folder` ("<folder>/<n>.json").
std::filesystem::path authoringScenePath(const std::filesystem::path& folder, int n);

/// Builds an authoring scene into the engine's current scene and returns its exporter (nullptr
/// when a template is missing; the log says which).
LevelReferences* buildAuthoringScene(Engine& engine, const AuthoringScene& scene, const AuthoringSceneDef& def);

/// Registers scenes "1" to "last" (build indexes 1001 ...); each reads "<folder>/<n>.json" when
/// it loads, so an edit between two loads is seen, and the export of scene "last" ends the chain.
void registerAuthoringScenes(Engine& engine, const AuthoringSceneDef& def, int last = 50);

/// Build index of authoring scene `n` (kept clear of the game's scenes).
inline constexpr int authoringBuildIndex(int n) { return 1000 + n; }

}  // namespace brim
