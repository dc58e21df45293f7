/*
 * Turns the JSON text of a hand-laid level into live entities that the exporter can read.
 * Registration stores one loader per scene number; when such a scene loads, its loader reads the
 * file, parses it and passes the result to the builder. A file that cannot be read or parsed ends
 * the loader before anything is instantiated. The builder carries on past a missing template but
 * then leaves out the exporter.
 */
#include "level_data/authoring_scene.h"

#include "level_data/level_database.h"
#include "level_data/level_references.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/render.h"

namespace brim {

std::optional<int> kindFromName(const std::string& name) {
  for (int k = 0; k < kTypeOfObjCount; ++k)
    if (name == typeOfObjName(k)) return k;
  return std::nullopt;
}

std::optional<AuthoringScene> parseAuthoringScene(const std::string& text, std::string* why) {
  JsonError error;
  auto scene = fromJson<AuthoringScene>(text, &error);
  if (!scene) {
    if (why) *why = error.message;
    return std::nullopt;
  }
  // Checking the kinds here rejects a file with one misspelled name before any entity exists. The
  // index in the message counts from 0, so the second object is "object 1".
  for (std::size_t i = 0; i < scene->objects.size(); ++i)
    if (!kindFromName(scene->objects[i].kind)) {
      if (why) *why = "object " + std::to_string(i) + " has the unknown kind \"" + scene->objects[i].kind + "\"";
      return std::nullopt;
    }
  return scene;
}

std::filesystem::path authoringScenePath(const std::filesystem::path& folder, int n) {
  return folder / (std::to_string(n) + ".json");
}

LevelReferences* buildAuthoringScene(Engine& engine, const AuthoringScene& scene, const AuthoringSceneDef& def) {
  const AuthoringTemplates& t = def.templates;
  // Cleared by any piece that fails; building still goes on, so one load logs every missing
  // template and not just the first.
  bool complete = true;
  auto make = [&](const std::string& name) {
    Entity* e = engine.instantiate(name);  // the engine logs an unknown template
    if (!e) complete = false;
    return e;
  };
  // One group: every creation step runs once the scene and its exporter are wired.
  engine.beginBuild();
  if (!t.camera.empty()) make(t.camera);
  Entity* glass = make(t.glass);
  if (glass) glass->setPosition({scene.glass.x, scene.glass.y, 0});
  Entity* tap = make(t.tap);
  if (tap) {
    tap->setPosition({scene.tap.pos.x, scene.tap.pos.y, 0});
    tap->setEuler({0, 0, scene.tap.rotation});
    tap->setLocalScale({scene.tap.scale.x, scene.tap.scale.y, 1});
  }
  Entity* hint = make(t.hint);
  if (hint) {
    if (auto* line = hint->getInChildren<LineRenderer>()) {
      line->setPointCount(static_cast<int>(scene.hint.size()));
      for (std::size_t i = 0; i < scene.hint.size(); ++i)
        line->setPoint(static_cast<int>(i), {scene.hint[i].x, scene.hint[i].y, 0});
    } else {
      log::error("Authoring scene: the hint template \"" + t.hint + "\" has no line renderer");
      complete = false;
    }
  }
  std::vector<ObjectRef> placed;
  for (const AuthoringObject& o : scene.objects) {
    std::optional<int> kind = kindFromName(o.kind);
    // A caller can pass a scene that never went through the parser, and the template list can be
    // shorter than the list of kinds: kind 12 needs at least 13 entries.
    if (!kind || static_cast<std::size_t>(*kind) >= t.objects.size()) {
      log::error("Authoring scene: no template for the kind \"" + o.kind + "\"");
      complete = false;
      continue;
    }
    Entity* e = make(t.objects[static_cast<std::size_t>(*kind)]);
    if (!e) continue;
    e->setPosition({o.pos.x, o.pos.y, 0});
    e->setEuler({0, 0, o.rotation});
    e->setLocalScale({o.scale.x, o.scale.y, 1});
    placed.push_back({static_cast<TypeOfObj>(*kind), e});
  }
  LevelReferences* refs = nullptr;
  // A partial layout gets no exporter, so it cannot be exported as if it were the whole level; the
  // entities already made stay in the scene.
  if (complete) {
    refs = engine.create("LevelReferences")->add<LevelReferences>();
    refs->tapRef = tap;
    refs->glassRef = glass;
    refs->hintRef = hint;
    refs->allPlacedObjects = std::move(placed);
    if (!def.database.empty()) refs->databaseFile = def.database;
    refs->exportOnStart = def.exportOnStart;
    refs->lastScene = def.lastScene;
  }
  // Reached with or without an exporter, since the group opened above has to be closed on both
  // paths.
  engine.endBuild();
  return refs;
}

void registerAuthoringScenes(Engine& engine, const AuthoringSceneDef& given, int last) {
  // The loaders run when their scenes load, which can be after this call has returned, so each
  // captures its own copy. The last scene's name is set before those copies are made.
  AuthoringSceneDef def = given;
  def.lastScene = std::to_string(last);
  for (int n = 1; n <= last; ++n) {
    engine.registerScene(std::to_string(n), authoringBuildIndex(n), [def, n](Engine& e) {
      const std::filesystem::path path = authoringScenePath(def.folder, n);
      auto text = files::readText(path);
      if (!text) {
        log::error("Authoring scene \"" + std::to_string(n) + "\": cannot read " + path.string() +
                   "; the scene is empty");
        return;
      }
      std::string why;
      auto scene = parseAuthoringScene(*text, &why);
      if (!scene) {
        log::error("Authoring scene \"" + std::to_string(n) + "\": " + path.string() +
                   " is not an authoring scene (" + why + "); the scene is empty");
        return;
      }
      buildAuthoringScene(e, *scene, def);
    });
  }
}

}  // namespace brim
