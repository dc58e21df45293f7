/*
 * Appends the active scene's layout to the database file and moves along a chain of numbered
 * scenes. An export reads the old records, adds the new level and passes the whole text on to be
 * saved. The save has to succeed before the next scene is loaded, because that scene's export
 * builds on the same file. Stored rotations and tap directions both start from the same folded
 * angle.
 */
#include "level_data/level_references.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render.h"

namespace brim {

namespace {

// The turn folded into [0, 360) in double precision, so a turn a hair below a whole turn still
// reads as 359.99... and not as 360 (which would cut to 360, outside the stored range).
double foldDegrees(float degrees) {
  // NaN and infinity have no remainder; they count as no turn, so no NaN reaches the comparisons
  // or the stored record.
  if (!std::isfinite(degrees)) return 0;
  double r = std::fmod(static_cast<double>(degrees), 360.0);
  // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
  if (r < 0) r += 360.0;
  // A tiny negative remainder such as -1e-20 rounds to exactly 360 when 360 is added, which is
  // outside the range.
  if (r >= 360.0) r = 0;
  return r;
}

// A whole decimal number of one or more digits, nothing else.
bool parseLevelNumber(const std::string& name, int& out) {
  // The digit loop would let an empty name through.
  if (name.empty()) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  // A run of digits too large for an int is reported through `ec`, so it is rejected and not
  // wrapped.
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), out);
  return ec == std::errc{} && end == name.data() + name.size();
}

}  // namespace

float normalizedDegrees(float degrees) {
  float r = static_cast<float>(foldDegrees(degrees));
  // Narrowing to float can round a value just below 360 up to 360, so the upper bound is tested
  // again.
  return r >= 360.0f ? 0.0f : r;
}

// The cut happens in double, before narrowing: -0.5 folds to 359.5 and is stored as 359.
float storedRotation(float degrees) { return static_cast<float>(std::trunc(foldDegrees(degrees))); }

int tapDirectionFor(float degrees) {
  const double r = foldDegrees(degrees);
  // A tap turned by -90 folds to 270 and pours Left. An upside-down tap at 180 matches none of the
  // ranges and falls through to Down.
  if (r >= 225 && r <= 315) return static_cast<int>(DirectionOfTap::Left);
  if (r < 45) return static_cast<int>(DirectionOfTap::Down);
  if (r >= 45 && r <= 135) return static_cast<int>(DirectionOfTap::Right);
  return static_cast<int>(DirectionOfTap::Down);
}

std::filesystem::path LevelReferences::defaultDatabaseFile() {
  return files::assetsFolder() / "Resources" / "AllLevel_Databse.json";
}

void LevelReferences::start() {
  if (exportOnStart) LoadLevelDataToJsonObject();
}

AllLevelData LevelReferences::readDatabase() const {
  auto text = files::readText(databaseFile);
  if (!text) {
    log::warn(kExportNewDatabaseLog);
    return {};
  }
  JsonError error;
  auto db = parseLevelDatabase(*text, &error);
  if (!db) {
    // The text is replaced by the new database; keep it beside the file so nothing is lost.
    log::warn(std::string(kExportBrokenDatabaseLog) + error.message);
    std::filesystem::path backup = databaseFile;
    backup += ".bak";
    files::writeText(backup, *text);
    return {};
  }
  return std::move(*db);
}

LevelData LevelReferences::readLayout() {
  LevelData level;
  // Counts skipped entries too, so the number in the warning is the position in
  // `allPlacedObjects`, from 0, and not the position in the stored list.
  int index = 0;
  for (const ObjectRef& ref : allPlacedObjects) {
    Entity* e = ref.thisObject.get();
    if (!e) {
      log::warn("LevelReferences: placed object " + std::to_string(index) + " is gone; it is not stored");
      ++index;
      continue;
    }
    baseObjectRef = BaseObject{};
    baseObjectRef.objType = static_cast<std::int32_t>(ref.objType);
    baseObjectRef.rot = storedRotation(e->rotation());
    Vec3 p = e->position();
    baseObjectRef.pos = {p.x, p.y};
    Vec3 s = e->localScale();
    baseObjectRef.scale = {s.x, s.y};
    level.allObjects.push_back(baseObjectRef);
    ++index;
  }
  if (Entity* glass = glassRef.get()) {
    Vec3 p = glass->position();
    level.glassPos = {p.x, p.y};
  } else {
    log::warn("LevelReferences: the scene has no glass; the glass is stored at the origin");
  }
  if (Entity* tap = tapRef.get()) {
    Vec3 p = tap->position();
    level.tap.pos = {p.x, p.y};
    level.tap.dir = tapDirectionFor(tap->rotation());
  } else {
    log::warn("LevelReferences: the scene has no tap; the tap is stored at the origin");
  }
  Entity* hint = hintRef.get();
  // A missing hint entity and one without a LineRenderer both end up as null, and the level is
  // still stored, with no hint points.
  LineRenderer* line = hint ? hint->getInChildren<LineRenderer>() : nullptr;
  if (line) {
    for (int i = 0; i < line->pointCount(); ++i) {
      Vec3 q = line->point(i);
      level.levelHint.push_back({q.x, q.y});
    }
  } else {
    log::warn("LevelReferences: the scene has no hint line; the hint is stored empty");
  }
  return level;
}

void LevelReferences::LoadLevelDataToJsonObject() {
  AllLevelData db = readDatabase();
  // The level number comes from the order of the exports, not from the scene name: the scene
  // exported third into an empty database becomes level 3.
  db.levelInfo.push_back(readLayout());
  std::string text = writeLevelDatabase(db);
  log::info(text);
  SaveData(text);
}

void LevelReferences::SaveData(const std::string& str) {
  // A failed write ends the chain: the next scene would only append to the old text.
  if (!files::writeText(databaseFile, str)) return;
  const std::string name = engine().activeScene().name;
  // Compared as text before the name is parsed, so the last scene may have a name that is not a
  // number.
  if (name == lastScene) return;
  int n = 0;
  // The largest int is refused because n + 1 below would overflow.
  if (!parseLevelNumber(name, n) || n == std::numeric_limits<int>::max()) {
    log::warn(std::string(kExportBadSceneNameLog) + "\"" + name + "\"");
    return;
  }
  const std::string next = std::to_string(n + 1);
  if (!engine().loadScene(next))
    log::warn("LevelReferences: there is no scene \"" + next + "\"; the export ends with scene \"" + name + "\"");
}

}  // namespace brim
