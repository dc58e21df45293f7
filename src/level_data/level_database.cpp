/*
 * Turns level database text into records and back, and decides whether a parsed database may be
 * played. The strict parse passes through a size check, the JSON parse, an emptiness check and the
 * range checks, and stops at the first failure. The range checks share one collector that appends
 * findings to a caller's vector until a limit is reached. Unknown object kinds and empty hint
 * lines do not reject a database; they are reported by a separate scan.
 */
#include "level_data/level_database.h"

#include <array>
#include <charconv>

namespace brim {

std::optional<AllLevelData> parseLevelDatabase(std::string_view text, JsonError* error) {
  return fromJson<AllLevelData>(text, error);
}

std::optional<AllLevelData> parseUsableLevelDatabase(std::string_view text, std::string* whyNot) {
  // The size is tested before parsing, so an oversized text is turned away without the cost of
  // reading it.
  if (text.size() > kMaxDatabaseBytes) {
    if (whyNot)
      *whyNot = "it is " + std::to_string(text.size()) + " bytes long, more than " +
                std::to_string(kMaxDatabaseBytes);
    return std::nullopt;
  }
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
  // A limit of 1 is enough: one finding already rejects the database, and only the first message
  // is handed back.
  auto outside = checkDatabaseRanges(*db, 1);
  if (!outside.empty()) {
    if (whyNot) *whyNot = outside.front().message;
    return std::nullopt;
  }
  return db;
}

namespace {

// Collects the findings of one level, up to a limit. The comparisons are written so that a NaN
// (which a record made in code may hold; JSON cannot) fails them too.
struct RangeCheck {
  int level;
  std::size_t limit;
  // Refers to the caller's vector, which must outlive this object. The limit is compared with that
  // vector's whole size, so findings already in it count too.
  std::vector<RangeViolation>& out;

  bool full() const { return out.size() >= limit; }
  void add(std::string field, std::string what) {
    if (full()) return;
    // Level 0 stands for the whole database and gets no prefix. For level 3, a tap x of 150 reads
    // "level 3: tap.pos.x is 150, outside -100 to 100".
    std::string where = level > 0 ? "level " + std::to_string(level) + ": " : std::string();
    out.push_back({level, field, where + field + " " + what});
  }
  void number(const std::string& field, float v, float bound) {
    if (!(v >= -bound && v <= bound))
      add(field, "is " + formatFloat(v) + ", outside " + formatFloat(-bound) + " to " + formatFloat(bound));
  }
  void point(const std::string& field, const Vector2D& p, float bound) {
    number(field + ".x", p.x, bound);
    number(field + ".y", p.y, bound);
  }
  void count(const std::string& field, std::size_t n, std::size_t most, const char* what) {
    if (n > most)
      add(field, "has " + std::to_string(n) + " " + what + ", more than " + std::to_string(most));
  }
};

}  // namespace

std::vector<RangeViolation> checkLevelRanges(const LevelData& level, int levelNumber,
                                             std::size_t limit) {
  std::vector<RangeViolation> out;
  RangeCheck c{levelNumber, limit, out};
  c.point("tap.pos", level.tap.pos, kMaxLevelCoordinate);
  c.point("glassPos", level.glassPos, kMaxLevelCoordinate);
  c.count("allObjects", level.allObjects.size(), kMaxLevelObjects, "objects");
  // A list of 70 objects gives one count finding, and only its first 64 objects are checked, which
  // bounds the work on a huge list. The test of full() ends the loop early, before more field
  // names are built.
  for (std::size_t k = 0; k < level.allObjects.size() && k < kMaxLevelObjects && !c.full(); ++k) {
    const BaseObject& o = level.allObjects[k];
    std::string field = "allObjects[" + std::to_string(k) + "]";
    c.point(field + ".pos", o.pos, kMaxLevelCoordinate);
    c.number(field + ".rot", o.rot, kMaxLevelRotation);
    c.point(field + ".scale", o.scale, kMaxLevelScale);
  }
  c.count("levelHint", level.levelHint.size(), kMaxLevelHintPoints, "points");
  for (std::size_t k = 0; k < level.levelHint.size() && k < kMaxLevelHintPoints && !c.full(); ++k)
    c.point("levelHint[" + std::to_string(k) + "]", level.levelHint[k], kMaxLevelCoordinate);
  return out;
}

std::vector<RangeViolation> checkDatabaseRanges(const AllLevelData& db, std::size_t limit) {
  std::vector<RangeViolation> out;
  RangeCheck whole{0, limit, out};
  whole.count("levelInfo", db.levelInfo.size(), kMaxLevels, "levels");
  for (std::size_t i = 0; i < db.levelInfo.size() && i < kMaxLevels && out.size() < limit; ++i) {
    // The callee counts from an empty vector, so it gets only what is left of the limit: 10 with 7
    // already found passes 3. The loop condition keeps the size below the limit, so the unsigned
    // subtraction cannot wrap.
    auto found = checkLevelRanges(db.levelInfo[i], static_cast<int>(i + 1), limit - out.size());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::string writeLevelDatabase(const AllLevelData& db) { return toJson(db); }

const LevelData* findLevel(const AllLevelData& db, int levelNumber) {
  // The test against 1 comes first, so the cast never sees a negative number. With 50 levels, 50
  // gives element 49 and 51 gives nullptr. The result points into `db` and is valid only while its
  // level list is unchanged.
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
      // Objects are numbered from 1 here, while the range findings use the index from 0: "object
      // 2" is the same object as "allObjects[1]".
      if (kind < 0 || kind >= kTypeOfObjCount)
        out.push_back({number, "object " + std::to_string(k + 1) + " has kind " +
                                   std::to_string(kind) + ", outside 0 to 13"});
    }
    if (level.levelHint.empty()) out.push_back({number, "the hint line is empty"});
  }
  return out;
}

const char* typeOfObjName(int objType) {
  // Indexed by kind, so the order must follow the values of TypeOfObj.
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
  // to_chars writes no terminating zero, so the string is built up to r.ptr. The shortest form of
  // any float fits well within 32 characters.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

}  // namespace brim
