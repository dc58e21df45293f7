// The level database document: reading (lenient members, defaults, white space), the compact
// writer, write-then-read round trips, refusal of broken or empty documents, level lookup, the
// problems the level check reports, and the shipped built-in database.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "level_data/level_database.h"
#include "platform/files.h"

using namespace brim;

namespace {

// Passes level documents through the parser, the writer, the level lookup and the problem check,
// mostly comparing whole records with ==. Parsing gives an empty result on failure and describes
// the cause in an error; parseUsableLevelDatabase also refuses a document without levels. The
// level built here gives its members differing values, so that a mix-up between them shows in a
// comparison. It has two objects and a hint, which the problem test then spoils one at a time.
LevelData sampleLevel() {
  LevelData l;
  l.tap = {{-1.5f, 3.25f}, 2};
  l.glassPos = {0.75f, -3.5f};
  l.allObjects = {{3, {0.1f, -0.2f}, 45, {1.5f, 0.25f}}, {10, {1, 2}, 359, {2, 0.5f}}};
  l.levelHint = {{-1, 1}, {0, 0.5f}, {1.125f, 0.3f}};
  return l;
}

TEST(LevelDatabase, ReadsLenientDocuments) {
  struct Case {
    const char* what;
    const char* text;
    AllLevelData expected;
  };
  LevelData noTap;  // absent tap: a tap at (0, 0) pouring Right
  noTap.glassPos = {1, 2};
  // Expected by both the "members out of order" and the "white space" case: neither the order nor
  // the spacing may change the record.
  LevelData reordered;
  reordered.tap = {{0.5f, -1}, 1};
  reordered.glassPos = {2, -3};
  reordered.allObjects = {{7, {1, 1}, 90, {1, 1}}};
  reordered.levelHint = {{3, 4}};
  // A missing member keeps its default, and unknown members are skipped at each depth, even a z
  // inside a point. The white space case also writes the rotation as 90.0, which must read the
  // same as 90.
  const Case cases[] = {
      {"empty levelInfo", R"({"levelInfo":[]})", {}},
      {"no levelInfo member", R"({})", {}},
      {"absent tap", R"({"levelInfo":[{"glassPos":{"x":1,"y":2}}]})", {{noTap}}},
      {"unknown members",
       R"({"version":7,"levelInfo":[{"glassPos":{"x":1,"y":2,"z":9},"extra":[1,{"a":null}]}],"meta":{}})",
       {{noTap}}},
      {"members out of order",
       R"({"levelInfo":[{"levelHint":[{"y":4,"x":3}],"allObjects":[{"scale":{"y":1,"x":1},"rot":90,)"
       R"("pos":{"y":1,"x":1},"objType":7}],"glassPos":{"y":-3,"x":2},"tap":{"dir":1,"pos":{"y":-1,"x":0.5}}}]})",
       {{reordered}}},
      {"white space",
       " \n{ \"levelInfo\" :\t[ {\r\n \"tap\" : { \"pos\" : { \"x\" : 0.5 , \"y\" : -1 } , \"dir\" : 1 } ,"
       " \"glassPos\" : {\"x\":2,\"y\":-3}, \"allObjects\" : [ {\"objType\":7,\"pos\":{\"x\":1,\"y\":1},"
       "\"rot\":90.0,\"scale\":{\"x\":1,\"y\":1}} ], \"levelHint\": [ {\"x\":3,\"y\":4} ] } ] }\n\n",
       {{reordered}}},
  };
  for (const Case& c : cases) {
    JsonError error;
    auto db = parseLevelDatabase(c.text, &error);
    ASSERT_TRUE(db) << c.what << ": " << error.message;
    EXPECT_EQ(*db, c.expected) << c.what;
  }
  // Ties the default direction to Right, the value an absent tap ends up with.
  EXPECT_EQ(LevelData{}.tap.dir, static_cast<int>(DirectionOfTap::Right));
}

TEST(LevelDatabase, WritesCompactFormInDeclarationOrder) {
  // The reader takes members in any order, but the writer has one fixed form. Whole numbers appear
  // without a decimal point, and a default level still writes out all its members, with empty
  // lists as [].
  AllLevelData db;
  LevelData l;
  l.tap = {{1, -2}, 0};
  l.glassPos = {0.5f, 0};
  l.allObjects = {{12, {0, 1}, 30, {2, 0.5f}}};
  l.levelHint = {{0, 0}, {1, 1}};
  db.levelInfo = {l, LevelData{}};
  EXPECT_EQ(writeLevelDatabase(db),
            R"({"levelInfo":[{"tap":{"pos":{"x":1,"y":-2},"dir":0},"glassPos":{"x":0.5,"y":0},)"
            R"("allObjects":[{"objType":12,"pos":{"x":0,"y":1},"rot":30,"scale":{"x":2,"y":0.5}}],)"
            R"("levelHint":[{"x":0,"y":0},{"x":1,"y":1}]},)"
            R"({"tap":{"pos":{"x":0,"y":0},"dir":0},"glassPos":{"x":0,"y":0},"allObjects":[],"levelHint":[]}]})");
  EXPECT_EQ(writeLevelDatabase(AllLevelData{}), R"({"levelInfo":[]})");
}

TEST(LevelDatabase, WriteThenReadGivesEqualRecords) {
  AllLevelData db;
  db.levelInfo = {sampleLevel(), LevelData{}, sampleLevel()};
  // Floats that need every digit, and the edges of the float range.
  const float awkward[] = {0.1f,     1.0f / 3,  -0.0f,   1e-7f,  2.5e-40f /* denormal */,
                           3.4028235e38f, -1.17549435e-38f, 123456.789f, 16777217.0f};
  // Each value goes in with both signs, and also through an object's position, rotation and scale,
  // so that every float member of an object is exercised.
  for (float f : awkward) {
    db.levelInfo[1].levelHint.push_back({f, -f});
    db.levelInfo[1].allObjects.push_back({5, {f, f}, f, {f, 1}});
  }
  db.levelInfo[2].tap.dir = 7;  // out-of-range values survive as they are
  db.levelInfo[2].allObjects[0].objType = -3;

  std::string text = writeLevelDatabase(db);
  EXPECT_EQ(text.find_first_of(" \n\t\r"), std::string::npos);
  auto back = parseLevelDatabase(text);
  ASSERT_TRUE(back);
  // Checked first, because the loop below indexes the parsed levels by the original's size.
  ASSERT_EQ(back->levelInfo.size(), db.levelInfo.size());
  for (std::size_t i = 0; i < db.levelInfo.size(); ++i) EXPECT_EQ(back->levelInfo[i], db.levelInfo[i]) << i;
  // Bit-exact, the sign of zero included.
  const auto& hint = back->levelInfo[1].levelHint;
  for (std::size_t i = 0; i < std::size(awkward); ++i) {
    EXPECT_EQ(hint[i].x, awkward[i]);
    // -0.0f == 0.0f is true, so the equality check alone would miss a lost minus sign.
    EXPECT_EQ(std::signbit(hint[i].x), std::signbit(awkward[i]));
  }
  EXPECT_EQ(writeLevelDatabase(*back), text) << "the canonical form is stable";
}

TEST(LevelDatabase, RefusesBrokenAndEmptyDocuments) {
  struct Case {
    const char* text;
    const char* messagePart;  // what the error names
  };
  // Covers text that is cut off, a doubled comma on the third line, wrong types for a member, a
  // wrong type at the root, empty text and a web page in place of JSON. Syntax errors name a line
  // and column, type errors the path of the member.
  const Case broken[] = {
      {R"({"levelInfo":[{"tap":{"pos":{"x":1)", "line 1, column"},
      {"{\n\"levelInfo\": [\n  {\"glassPos\": {\"x\": 1,, \"y\": 2}}]}", "line 3, column"},
      {R"({"levelInfo":[{"allObjects":[{"objType":"3"}]}]})", "levelInfo[0].allObjects[0].objType"},
      {R"({"levelInfo":[{"allObjects":[{"objType":2.5}]}]})", "objType"},
      {R"({"levelInfo":{"tap":{}}})", "levelInfo"},
      {R"([{"levelInfo":[]}])", ""},
      {"", ""},
      {"<html>502 Bad Gateway</html>", "line 1, column 1"},
  };
  for (const Case& c : broken) {
    JsonError error;
    EXPECT_FALSE(parseLevelDatabase(c.text, &error)) << c.text;
    // An empty messagePart is found in any string, so those cases check only that the text is
    // refused.
    EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << c.text << " -> " << error.message;
    std::string why;
    EXPECT_FALSE(parseUsableLevelDatabase(c.text, &why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  // This document parses without error, as the lenient cases show, so only the demand for at least
  // one level refuses it.
  EXPECT_FALSE(parseUsableLevelDatabase(R"({"levelInfo":[]})", &why));
  EXPECT_EQ(why, "it holds no levels");
  // "levels" is an unknown member and is skipped, which leaves a database with no levels.
  EXPECT_FALSE(parseUsableLevelDatabase(R"({"levels":[{}]})", &why));
  // One level made only of defaults is enough to be usable.
  auto ok = parseUsableLevelDatabase(R"({"levelInfo":[{}]})", &why);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->levelInfo.size(), 1u);
}

TEST(LevelDatabase, LevelNumberSelectsElementBelowIt) {
  AllLevelData db;
  db.levelInfo.resize(3);
  for (int i = 0; i < 3; ++i) db.levelInfo[static_cast<std::size_t>(i)].glassPos.x = float(i);
  // Comparing addresses shows that findLevel points into the database and does not return a copy.
  // The pointer is therefore good only as long as levelInfo is not resized.
  EXPECT_EQ(findLevel(db, 1), &db.levelInfo[0]);
  EXPECT_EQ(findLevel(db, 3), &db.levelInfo[2]);
  EXPECT_EQ(findLevel(db, 0), nullptr);
  EXPECT_EQ(findLevel(db, 4), nullptr);
  EXPECT_EQ(findLevel(db, -1), nullptr);
  EXPECT_EQ(findLevel(AllLevelData{}, 1), nullptr);
}

TEST(LevelDatabase, ProblemsNameKindsOutOfRangeAndEmptyHints) {
  AllLevelData db;
  db.levelInfo = {sampleLevel(), sampleLevel(), sampleLevel()};
  // Kinds 0 and 13 are the two ends of the valid range. Level 1 must add nothing to the problems,
  // or the count of three below fails.
  db.levelInfo[0].allObjects.push_back({13, {}, 0, {1, 1}});  // the last valid kind
  db.levelInfo[0].allObjects.push_back({0, {}, 0, {1, 1}});   // the first
  // The second object is spoiled before the first, yet the reports are expected in object order.
  // Messages count from 1, so allObjects[0] is "object 1" and levelInfo[1] is level 2.
  db.levelInfo[1].allObjects[1].objType = 14;
  db.levelInfo[1].allObjects[0].objType = -1;
  db.levelInfo[2].levelHint.clear();
  auto problems = findLevelProblems(db);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].level, 2);
  EXPECT_EQ(problems[0].message, "object 1 has kind -1, outside 0 to 13");
  EXPECT_EQ(problems[1].message, "object 2 has kind 14, outside 0 to 13");
  EXPECT_EQ(problems[2].level, 3);
  EXPECT_EQ(problems[2].message, "the hint line is empty");
}

// The database the game ships with: a build whose resource is missing or broken must fail here.
TEST(LevelDatabase, BuiltInResourceIsAPlayableCanonicalDatabase) {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text) << "assets/Resources/AllLevel_Databse.json is missing";
  std::string why;
  auto db = parseUsableLevelDatabase(*text, &why);
  ASSERT_TRUE(db) << "the built-in database is not usable: " << why;
  EXPECT_GE(db->levelInfo.size(), 1u);
  EXPECT_TRUE(findLevelProblems(*db).empty());
  // The writer ends without a line break, so any at the end of the resource are dropped before the
  // comparison.
  std::string trimmed = *text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  EXPECT_EQ(trimmed, writeLevelDatabase(*db)) << "ship the database in the writer's compact form";
  // Everything lies in the portrait view: 10 units tall, 5.625 wide, centred at the origin.
  auto inView = [](const Vector2D& p) { return std::fabs(p.x) <= 2.8125f && std::fabs(p.y) <= 5.0f; };
  for (const LevelData& l : db->levelInfo) {
    EXPECT_TRUE(inView(l.tap.pos));
    EXPECT_TRUE(inView(l.glassPos));
    // Tests the object's position, not its extent, so a long object may still reach past the edge
    // of the view.
    for (const BaseObject& o : l.allObjects) EXPECT_TRUE(inView(o.pos));
    for (const Vector2D& p : l.levelHint) EXPECT_TRUE(inView(p));
  }
}

}  // namespace
