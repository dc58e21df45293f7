#include "level_data/level_database.h"

#include <array>
#include <charconv>

namespace brim {

std::optional<AllLevelData> parseLevelDatabase(std::string_view text, JsonError* error) {
  return fromJson<AllLevelData>(text, error);
}

std::optional<AllLevelData> parseUsableLevelDatabase(std::string_view text, std::string* whyNot) {
  JsonError error;
  auto db = parseLevelDatabase(text, &error);
  if (!db) {
    if (whyNot) *whyNot = error.message;
    return std::nullopt;
  }
  if (db->levelInfo.empty()) {
    if (whyNot) *whyNot = "it holds no levels";
    return std::nullopt;
  }
  return db;
}

std::string writeLevelDatabase(const AllLevelData& db) { return toJson(db); }

const LevelData* findLevel(const AllLevelData& db, int levelNumber) {
  if (levelNumber < 1 || static_cast<std::size_t>(levelNumber) > db.levelInfo.size()) return nullptr;
  return &db.levelInfo[static_cast<std::size_t>(levelNumber - 1)];
}

std::vector<LevelProblem> findLevelProblems(const AllLevelData& db) {
  std::vector<LevelProblem> out;
  for (std::size_t i = 0; i < db.levelInfo.size(); ++i) {
    const LevelData& level = db.levelInfo[i];
    int number = static_cast<int>(i + 1);
    for (std::size_t k = 0; k < level.allObjects.size(); ++k) {
      int kind = level.allObjects[k].objType;
      if (kind < 0 || kind >= kTypeOfObjCount)
        out.push_back({number, "object " + std::to_string(k + 1) + " has kind " +
                                   std::to_string(kind) + ", outside 0 to 13"});
    }
    if (level.levelHint.empty()) out.push_back({number, "the hint line is empty"});
  }
  return out;
}

const char* typeOfObjName(int objType) {
  static constexpr std::array<const char*, kTypeOfObjCount> names{
      "Triangle_N", "Triangle_O", "Triangle_H", "Square_N", "Square_O",       "Square_H",
      "Circle_N",   "Circle_O",   "Circle_H",   "vapour",   "rotator",        "Square_T",
      "line_Rotator_C", "line_Rotator_E"};
  if (objType < 0 || objType >= kTypeOfObjCount) return "unknown";
  return names[static_cast<std::size_t>(objType)];
}

const char* directionName(int dir) {
  switch (dir) {
    case static_cast<int>(DirectionOfTap::Right): return "Right";
    case static_cast<int>(DirectionOfTap::Left): return "Left";
    case static_cast<int>(DirectionOfTap::Down): return "Down";
    default: return "Down (unknown value)";
  }
}

std::string formatFloat(float v) {
  std::array<char, 32> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

}  // namespace brim
