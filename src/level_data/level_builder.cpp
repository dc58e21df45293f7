/*
 * Builds the level chosen in the data holder while the scene wakes. The record is looked up by
 * level number, then its objects, hint line, glass and tap are laid out from it. A missing data
 * holder, database or record is logged and skips only that layout; the camera swap still follows.
 */
#include "level_data/level_builder.h"

#include <cmath>

#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"

namespace brim {

namespace {

bool isRotatorKind(int kind) {
  return kind == static_cast<int>(TypeOfObj::rotator) ||
         kind == static_cast<int>(TypeOfObj::line_Rotator_C) ||
         kind == static_cast<int>(TypeOfObj::line_Rotator_E);
}

}  // namespace

// Left is both turned to 270 degrees and mirrored by a negative x scale, while Right is only
// turned. Any other number, even one outside the enum, gives the unturned tap.
TapPlacement tapPlacementFor(int dir) {
  switch (dir) {
    case static_cast<int>(DirectionOfTap::Right): return {90, {kTapScale, kTapScale, kTapScale}};
    case static_cast<int>(DirectionOfTap::Left): return {270, {-kTapScale, kTapScale, kTapScale}};
    default: return {0, {kTapScale, kTapScale, kTapScale}};
  }
}

Entity* swapMainCamera(Engine& engine) {
  Entity* current = engine.find(kMainCameraName);
  if (!current) return nullptr;
  // Checked before the old camera is switched off, so a missing template leaves the scene with a
  // working camera.
  if (!engine.hasTemplate(kMainCameraTemplate)) {
    log::error("Camera swap: the template \"Main Camera 2\" is not registered; keeping \"Main Camera\"");
    return nullptr;
  }
  current->setActive(false);
  return engine.instantiate(kMainCameraTemplate);
}

void StartMainCamera::awake() { swapMainCamera(engine()); }

void LoadLevelInScene::awake() {
  DataHandler* data = DataHandler::Data;
  if (!data) {
    log::error("LoadLevelInScene: no data holder; the level is not built");
  } else {
    // This index counts from 0 while the data holder counts from 1, so level 7 is stored as 6; the
    // lookup below uses the number counted from 1.
    level = data->currentLevel - 1;
    std::string why;
    const AllLevelData* db = data->levelDatabase(&why);
    if (!db) {
      log::error("LoadLevelInScene: the level database is not usable; the level is not built: " +
                 why);
    } else if (const LevelData* record = findLevel(*db, data->currentLevel)) {
      placeObjects(*record);
      layOutHint(*record);
      placeGlassAndTap(*record);
    } else {
      log::error("LoadLevelInScene: there is no level " + std::to_string(data->currentLevel) +
                 " in a database of " + std::to_string(db->levelInfo.size()) +
                 "; the level is not built");
    }
  }
  swapMainCamera(engine());
  // The tutorial hand reads the hint line in its start step, so its object is switched on after
  // the hint has been laid out.
  if (data && data->currentLevel == 1)
    if (Entity* a = animation.get()) a->setActive(true);
}

void LoadLevelInScene::placeObjects(const LevelData& record) {
  Engine& eng = engine();
  for (const BaseObject& o : record.allObjects) {
    // The negative test has to come before the cast, which would turn -1 into a huge index. A bad
    // kind costs only its own object; the rest are still placed.
    if (o.objType < 0 || o.objType >= kTypeOfObjCount ||
        static_cast<std::size_t>(o.objType) >= objectTemplates.size()) {
      log::warn("LoadLevelInScene: object kind " + std::to_string(o.objType) +
                " has no template; the object is skipped");
      continue;
    }
    Entity* e = eng.instantiate(objectTemplates[static_cast<std::size_t>(o.objType)]);
    if (!e) continue;  // the engine logged the unknown template
    e->setPosition({o.pos.x, o.pos.y, 0});
    e->setEuler({0, 0, o.rot});
    float sx = o.scale.x, sy = o.scale.y;
    e->setLocalScale({sx, sy, 0});
    if (!isRotatorKind(o.objType)) continue;
    Entity* third = e->child(2);
    if (!third) {
      log::warn(std::string("LoadLevelInScene: the template of ") + typeOfObjName(o.objType) +
                " has fewer than three children; its scale is left as it is");
    } else if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy)) {
      // 0.3 / 0 has no size to keep; leave the child as the template has it.
      log::warn(std::string("LoadLevelInScene: a ") + typeOfObjName(o.objType) +
                " has a zero scale; its third child keeps the template's scale");
    } else {
      // A child's scale is multiplied by its parent's, so dividing by the parent's cancels the
      // stretch. With 0.3 as the wanted size and an object scaled 1.2 by 0.3, the child gets 0.25
      // by 1 and ends up 0.3 by 0.3.
      third->setLocalScale({kRotatorChildScale / sx, kRotatorChildScale / sy, 0});
    }
  }
}

void LoadLevelInScene::placeGlassAndTap(const LevelData& record) {
  if (Entity* g = glass.get()) g->setPosition({record.glassPos.x, record.glassPos.y, 0});
  Entity* tap = particleSource.get();
  if (!tap) return;
  tap->setPosition({record.tap.pos.x, record.tap.pos.y, 0});
  TapPlacement p = tapPlacementFor(record.tap.dir);
  tap->setEuler({0, 0, p.rotation});
  tap->setLocalScale(p.scale);
  // The collider copies the transform back from the tap, so this must follow the tap's own
  // placement. Without a tap it is not moved at all.
  if (Entity* ext = externalCollider.get()) {
    ext->setPosition(tap->position());
    ext->setEuler(tap->euler());
    ext->setLocalScale(tap->localScale());
  }
}

void LoadLevelInScene::layOutHint(const LevelData& record) {
  Entity* h = hint.get();
  if (!h) return;
  LineRenderer* line = h->getInChildren<LineRenderer>();
  if (!line) {
    log::warn("LoadLevelInScene: the hint object has no line renderer; the hint line is not laid out");
    return;
  }
  int n = static_cast<int>(record.levelHint.size());
  // A record without hint points sets the count to 0 and skips the loop, leaving an empty line.
  line->setPointCount(n);
  for (int i = 0; i < n; ++i) {
    const Vector2D& p = record.levelHint[static_cast<std::size_t>(i)];
    line->setPoint(i, {p.x, p.y, 0});
  }
}

}  // namespace brim
