// Reading, writing and checking the level database document.
//
// The document is the JSON form of AllLevelData (level_records.h) as platform/json.h gives it:
// members found by name in any order, absent members left at their defaults, unknown members
// ignored, any white space; the writer is compact, in declaration order, floats in the shortest
// form that reads back to the same 32-bit value. Level N (1-based) is element N - 1.
#pragma once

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
/// Parses a database that the game can play: it must parse and hold at least one level.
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

/// The name of an object kind ("rotator"), or "unknown" outside 0 to 13.
const char* typeOfObjName(int objType);
/// The name of a tap direction ("Right"); any value other than 0 and 2 pours down.
const char* directionName(int dir);

/// A float in the shortest form that reads back to the same value (as the writer gives it).
std::string formatFloat(float v);

}  // namespace brim
