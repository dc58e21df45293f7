// Reading, writing and checking the level database document.
//
// The document is the JSON form of AllLevelData (level_records.h) as platform/json.h gives it:
// members found by name in any order, absent members left at their defaults, unknown members
// ignored, any white space; the writer is compact, in declaration order, floats in the shortest
// form that reads back to the same 32-bit value. Level N (1-based) is element N - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level_data/level_records.h"
#include "platform/json.h"

namespace brim {

/// Name of the built-in database resource (files::loadTextResource).
inline constexpr const char* kLevelDatabaseResource = "AllLevel_Databse";
/// File name of the saved download, appended to the data folder.
inline constexpr const char* kLevelDatabaseFile = "/AllLevel_Databse.json";

/// Parses a level database; empty (with `error` filled when given) when the text is not one.
std::optional<AllLevelData> parseLevelDatabase(std::string_view text, JsonError* error = nullptr);
/// Parses a database that the game can play: no larger than kMaxDatabaseBytes, it must parse,
/// hold at least one level and keep every range below (checkLevelRanges).
std::optional<AllLevelData> parseUsableLevelDatabase(std::string_view text,
                                                     std::string* whyNot = nullptr);
/// The compact canonical text of a database.
std::string writeLevelDatabase(const AllLevelData& db);
/// Level `levelNumber` (1-based), or nullptr when there is no such level.
const LevelData* findLevel(const AllLevelData& db, int levelNumber);

/// A fault that parsing accepts but that no shipped database should hold.
struct LevelProblem {
  int level = 0;        ///< 1-based level number
  std::string message;  ///< what is wrong ("object 2 has kind 17, outside 0 to 13")
};
/// Every object kind outside 0 to 13 and every empty hint line, in level order.
std::vector<LevelProblem> findLevelProblems(const AllLevelData& db);

// The ranges a playable database keeps. Box2D and the frame loop are safe inside them with room
// to spare: the view is about 5.6 by 10 units around the origin, the shipped levels stay within
// 4.5 units of it, use at most 9 objects, 3 hint points and scales up to 3.4, and hold 50 levels.

/// Positions (tap, glass, objects) and hint points lie within this distance of the origin on
/// each axis, in world units.
inline constexpr float kMaxLevelCoordinate = 100;
/// Each scale factor lies between -kMaxLevelScale and kMaxLevelScale (negative mirrors).
inline constexpr float kMaxLevelScale = 20;
/// Rotations lie between -kMaxLevelRotation and kMaxLevelRotation degrees.
inline constexpr float kMaxLevelRotation = 360;
/// Placed objects per level, at most.
inline constexpr std::size_t kMaxLevelObjects = 64;
/// Hint points per level, at most.
inline constexpr std::size_t kMaxLevelHintPoints = 128;
/// Levels per database, at most.
inline constexpr std::size_t kMaxLevels = 1000;
/// Size of a database text, at most: the most levels with the most objects and hint points fit
/// in it, and a worker parses it in well under a second.
inline constexpr std::size_t kMaxDatabaseBytes = std::size_t{16} << 20;

/// One value outside the ranges above.
struct RangeViolation {
  int level = 0;      ///< 1-based level number; 0 for the database as a whole
  std::string field;  ///< the field's path in the record ("allObjects[2].scale.x")
  std::string message;  ///< the whole finding ("level 3: allObjects[2].scale.x is 1e+30, outside -20 to 20")
};
/// The values of one level outside the ranges, at most `limit` of them, in field order.
std::vector<RangeViolation> checkLevelRanges(const LevelData& level, int levelNumber,
                                             std::size_t limit = SIZE_MAX);
/// The level count and every level's values outside the ranges, at most `limit` findings.
std::vector<RangeViolation> checkDatabaseRanges(const AllLevelData& db, std::size_t limit = SIZE_MAX);

/// The name of an object kind ("rotator"), or "unknown" outside 0 to 13.
const char* typeOfObjName(int objType);
/// The name of a tap direction ("Right"); any value other than 0 and 2 pours down.
const char* directionName(int dir);

/// A float in the shortest form that reads back to the same value (as the writer gives it).
std::string formatFloat(float v);

}  // namespace brim
