// The ranges a playable level database keeps: every value outside them is named with its field
// and range, a database outside them is refused by the one check every entry uses, and the
// shipped database and one at every limit pass.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "fuzz/corpus.h"
#include "level_data/level_database.h"
#include "app/level_scene.h"
#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "tools/play_level.h"

using namespace brim;

namespace {

LevelData plainLevel() {
  LevelData l;
  l.tap = {{-1.8f, 2.6f}, 1};
  l.glassPos = {2, -3.6f};
  l.allObjects = {{6, {-2.2f, 0.9f}, 0, {0.3f, 0.3f}}, {12, {0, -0.45f}, 90, {1, 1}}};
  l.levelHint = {{-2.45f, 1.25f}, {0.6f, 0.42f}};
  return l;
}

}  // namespace

TEST(LevelRanges, EveryValueOutsideIsNamedWithItsRange) {
  struct Case {
    const char* what;
    std::function<void(AllLevelData&)> change;
    const char* message;  // the whole finding for the first level
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"tap far right", [](AllLevelData& d) { d.levelInfo[0].tap.pos.x = 3.4e38f; },
       "level 1: tap.pos.x is 3.4e+38, outside -100 to 100"},
      {"glass below", [](AllLevelData& d) { d.levelInfo[0].glassPos.y = -100.5f; },
       "level 1: glassPos.y is -100.5, outside -100 to 100"},
      {"triangle stretched", [](AllLevelData& d) { d.levelInfo[0].allObjects[0].scale = {1e30f, 0.3f}; },
       "level 1: allObjects[0].scale.x is 1e+30, outside -20 to 20"},
      {"rotator huge", [](AllLevelData& d) { d.levelInfo[0].allObjects[1].scale = {1e10f, 1}; },
       "level 1: allObjects[1].scale.x is 1e+10, outside -20 to 20"},
      {"object far", [](AllLevelData& d) { d.levelInfo[0].allObjects[1].pos.y = 1e6f; },
       "level 1: allObjects[1].pos.y is 1e+06, outside -100 to 100"},
      {"rotation", [](AllLevelData& d) { d.levelInfo[0].allObjects[0].rot = 7200; },
       "level 1: allObjects[0].rot is 7200, outside -360 to 360"},
      {"not a number", [](AllLevelData& d) { d.levelInfo[0].allObjects[0].rot = std::nanf(""); },
       "level 1: allObjects[0].rot is nan, outside -360 to 360"},
      {"infinite hint", [inf](AllLevelData& d) { d.levelInfo[0].levelHint[1].y = -inf; },
       "level 1: levelHint[1].y is -inf, outside -100 to 100"},
      {"too many objects", [](AllLevelData& d) { d.levelInfo[0].allObjects.resize(65, plainLevel().allObjects[0]); },
       "level 1: allObjects has 65 objects, more than 64"},
      {"too many hint points", [](AllLevelData& d) { d.levelInfo[0].levelHint.resize(129); },
       "level 1: levelHint has 129 points, more than 128"},
      {"too many levels", [](AllLevelData& d) { d.levelInfo.resize(1001, plainLevel()); },
       "levelInfo has 1001 levels, more than 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllLevelData db;
    db.levelInfo = {plainLevel(), plainLevel()};
    c.change(db);
    auto found = checkDatabaseRanges(db);
    ASSERT_EQ(found.size(), 1u) << found.front().message;
    EXPECT_EQ(found[0].message, c.message);
    EXPECT_NE(found[0].message.find(found[0].field), std::string::npos);
    std::string why;
    // JSON has no NaN or infinity: those are checked on records only.
    if (std::string(c.what) != "not a number" && std::string(c.what) != "infinite hint") {
      EXPECT_FALSE(parseUsableLevelDatabase(writeLevelDatabase(db), &why));
      EXPECT_EQ(why, c.message);
    }
  }
  // The same fault in a later level names that level; the limit stops the search early.
  AllLevelData db;
  db.levelInfo = {plainLevel(), plainLevel(), plainLevel()};
  db.levelInfo[2].tap.pos = {500, -500};
  auto all = checkDatabaseRanges(db);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].level, 3);
  EXPECT_EQ(all[1].message, "level 3: tap.pos.y is -500, outside -100 to 100");
  EXPECT_EQ(checkDatabaseRanges(db, 1).size(), 1u);
}

TEST(LevelRanges, EdgesPassAndOversizedTextIsRefusedUnread) {
  // A database at every limit at once: the most levels, objects and hint points, values at the
  // very edges (a mirrored scale, zero scale, negative rotation).
  AllLevelData db;
  LevelData full = plainLevel();
  full.tap.pos = {100, -100};
  full.allObjects.assign(kMaxLevelObjects, BaseObject{10, {-100, 100}, -360, {-20, 0}});
  full.levelHint.assign(kMaxLevelHintPoints, Vector2D{100, 100});
  db.levelInfo.assign(kMaxLevels, full);
  EXPECT_TRUE(checkDatabaseRanges(db).empty());
  std::string text = writeLevelDatabase(db);
  EXPECT_LE(text.size(), kMaxDatabaseBytes) << "the size cap leaves room for a database at every limit";
  std::string why;
  EXPECT_TRUE(parseUsableLevelDatabase(text, &why)) << why;

  // One byte over the size cap is refused before it is parsed (white space is valid JSON).
  std::string padded = writeLevelDatabase(AllLevelData{{plainLevel()}});
  padded.append(kMaxDatabaseBytes + 1 - padded.size(), ' ');
  EXPECT_FALSE(parseUsableLevelDatabase(padded, &why));
  EXPECT_EQ(why, "it is 16777217 bytes long, more than 16777216");

  auto shipped = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(shipped);
  auto parsed = parseLevelDatabase(*shipped);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(checkDatabaseRanges(*parsed).empty());
}

// The databases that crashed the game through Box2D's assertions are kept in the corpus; each is
// refused by name.
TEST(LevelRanges, CrashCorpusIsRefused) {
  struct Known {
    const char* file;
    const char* field;
  };
  const Known known[] = {
      {"tap-x-3.4e38.json", "tap.pos.x"},
      {"triangle-scale-1e30.json", "allObjects[0].scale.x"},
      {"line-rotator-scale-1e10.json", "allObjects[0].scale.x"},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(k.file);
    std::string text = test::corpusText(test::corpusFolder("level_database") / k.file);
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(parseLevelDatabase(text)) << "a well-formed database, only its numbers are wrong";
    std::string why;
    EXPECT_FALSE(parseUsableLevelDatabase(text, &why));
    EXPECT_EQ(why.rfind(std::string("level 1: ") + k.field + " is ", 0), 0u) << why;
  }
  // Every other input of the corpus is read without a crash, whatever the answer.
  for (const auto& file : test::corpusFiles("level_database")) {
    std::string why;
    (void)parseUsableLevelDatabase(test::corpusText(file), &why);
  }
}

// The builder takes its records from the data holder's parsed database, which keeps the ranges
// too: a text put in place by any other path builds no level instead of reaching Box2D.
TEST(LevelRanges, BuilderRefusesATextOutsideTheRanges) {
  LevelSessionDef def;
  def.level = 1;
  LevelSession session(def);
  ASSERT_TRUE(session.ok()) << session.error();
  ASSERT_NE(session.engine().find(typeOfObjName(static_cast<int>(TypeOfObj::Circle_N))), nullptr);
  log::Capture capture;
  DataHandler::Data->jsonStr = test::corpusText(test::corpusFolder("level_database") / "triangle-scale-1e30.json");
  session.engine().loadScene(kLevelSceneBuildIndex);
  session.runner().frames(30);
  EXPECT_TRUE(capture.contains("LoadLevelInScene: the level database is not usable; the level is not built: "
                               "level 1: allObjects[0].scale.x is 1e+30"));
  EXPECT_EQ(session.engine().find(typeOfObjName(static_cast<int>(TypeOfObj::Triangle_N))), nullptr);
}
