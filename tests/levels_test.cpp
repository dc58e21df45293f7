// The shipped level database and the tools around it: the committed database is exactly a fresh
// export of the committed authoring scenes; its content keeps the promises the levels make (every
// kind used, hints within the ink); a few levels pass the verifier here (CI verifies them all
// through `brimlet verify-levels`); and the verifier refuses what it must refuse: a hint longer
// than the ink, a hint that does not win, a level the water wins on its own. The contact sheet is
// one PNG of the expected size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "level_data/level_database.h"
#include "level_data/level_records.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/json.h"
#include "temp_folder.h"
#include "tools/export_levels.h"
#include "tools/render_levels.h"
#include "tools/verify_levels.h"

using namespace brim;

namespace {

AllLevelData builtIn() {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  EXPECT_TRUE(text) << "the built-in database is missing";
  auto db = text ? parseLevelDatabase(*text) : std::nullopt;
  EXPECT_TRUE(db) << "the built-in database does not parse";
  return db.value_or(AllLevelData{});
}

// A one-level database: a tap pouring down at (x, 2.6), the glass at (glassX, -3.6), no objects.
LevelData openLevel(float tapX, float glassX, std::vector<Vector2D> hint) {
  LevelData l;
  l.tap = {{tapX, 2.6f}, static_cast<int>(DirectionOfTap::Down)};
  l.glassPos = {glassX, -3.6f};
  l.levelHint = std::move(hint);
  return l;
}

std::string databaseOf(std::vector<LevelData> levels) {
  AllLevelData db;
  db.levelInfo = std::move(levels);
  return writeLevelDatabase(db);
}

TEST(Levels, TheCommittedDatabaseIsAFreshExportOfTheAuthoringScenes) {
  ExportOutcome fresh = exportLevels({});
  ASSERT_TRUE(fresh.ok) << fresh.error;
  EXPECT_EQ(fresh.levels, 100);
  auto committed = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(committed);
  EXPECT_EQ(*committed, fresh.text) << "run `brimlet export-levels` and commit the result";
}

// A level's layout as marks: the tap (with its direction), each object (with its kind) and each
// hint point, mirrored left to right on request.
struct Mark {
  std::string what;
  float x, y;
};
std::vector<Mark> marksOf(const LevelData& l, bool mirrored) {
  const float m = mirrored ? -1.0f : 1.0f;
  const int dir = mirrored ? 2 - l.tap.dir : l.tap.dir;
  std::vector<Mark> out{{"tap" + std::to_string(dir), m * l.tap.pos.x, l.tap.pos.y}};
  for (const BaseObject& o : l.allObjects) out.push_back({"kind" + std::to_string(o.objType), m * o.pos.x, o.pos.y});
  for (const Vector2D& p : l.levelHint) out.push_back({"hint", m * p.x, p.y});
  return out;
}

// Two levels share a layout when one, moved as a whole (and mirrored or not), puts at least three
// quarters of the marks of the larger one within 0.3 units of a like mark of the other: a copy, a
// mirror, or the same layout shifted up or down.
bool sameLayout(const LevelData& a, const LevelData& b, bool mirrored) {
  const std::vector<Mark> A = marksOf(a, false), B = marksOf(b, mirrored);
  std::size_t best = 0;
  for (const Mark& pa : A)
    for (const Mark& pb : B) {
      if (pa.what != pb.what) continue;
      const float dx = pb.x - pa.x, dy = pb.y - pa.y;
      std::vector<bool> used(B.size());
      std::size_t matched = 0;
      for (const Mark& qa : A)
        for (std::size_t i = 0; i < B.size(); ++i)
          if (!used[i] && B[i].what == qa.what && std::fabs(qa.x + dx - B[i].x) <= 0.3f &&
              std::fabs(qa.y + dy - B[i].y) <= 0.3f) {
            used[i] = true;
            ++matched;
            break;
          }
      best = std::max(best, matched);
    }
  return best >= 3 && best * 4 >= std::max(A.size(), B.size()) * 3;
}

TEST(Levels, SameLayoutFindsCopiesAndMirrorsOnly) {
  LevelData a = openLevel(-1.5f, 1.6f, {});
  a.allObjects = {{3, {-1, 0.5f}, 10, {2, 0.2f}}, {0, {0.8f, -1}, 0, {0.3f, 0.3f}}};
  LevelData copy = a, mirror = a, other = a, lower = a;
  copy.allObjects[1].pos.x += 0.1f;
  for (BaseObject& o : lower.allObjects) o.pos.y -= 0.8f;
  lower.tap.pos.y -= 0.8f;
  mirror.tap.pos.x = 1.5f;
  mirror.glassPos.x = -1.6f;
  for (BaseObject& o : mirror.allObjects) o.pos.x = -o.pos.x;
  other.allObjects[0].pos = {1.2f, 2};
  other.allObjects[1].pos = {-1.5f, -2};
  EXPECT_TRUE(sameLayout(a, copy, false));
  EXPECT_TRUE(sameLayout(a, lower, false)) << "the same layout moved down";
  EXPECT_TRUE(sameLayout(a, mirror, true));
  EXPECT_FALSE(sameLayout(a, mirror, false));
  EXPECT_FALSE(sameLayout(a, other, false));
  EXPECT_FALSE(sameLayout(a, other, true));
}

TEST(Levels, AHundredVariedLevelsWithHintsForThreeStarsAndNoTwoAlike) {
  AllLevelData db = builtIn();
  ASSERT_EQ(db.levelInfo.size(), 100u);
  std::vector<std::set<int>> levelsOfKind(kTypeOfObjCount);
  int bentHints = 0;
  std::map<int, int> taps;
  for (std::size_t i = 0; i < db.levelInfo.size(); ++i) {
    const LevelData& l = db.levelInfo[i];
    for (const BaseObject& o : l.allObjects) {
      ASSERT_GE(o.objType, 0);
      ASSERT_LT(o.objType, kTypeOfObjCount);
      levelsOfKind[static_cast<std::size_t>(o.objType)].insert(static_cast<int>(i) + 1);
    }
    // At 1/25 of the ink a unit, 6.25 units leave 75 %: every hint earns three stars.
    EXPECT_LE(polylineLength(l.levelHint), 6.25f) << "level " << i + 1;
    EXPECT_GE(l.levelHint.size(), 2u) << "level " << i + 1;
    if (l.levelHint.size() > 2) ++bentHints;
    ++taps[l.tap.dir];
  }
  for (int k = 0; k < kTypeOfObjCount; ++k)
    EXPECT_GE(levelsOfKind[static_cast<std::size_t>(k)].size(), 6u) << typeOfObjName(k) << " is in fewer than six levels";
  EXPECT_GE(bentHints, 40) << "hints of more than one straight segment";
  for (int dir : {0, 1, 2}) EXPECT_GE(taps[dir], 10) << "levels whose tap pours in direction " << dir;
  for (std::size_t i = 0; i < db.levelInfo.size(); ++i)
    for (std::size_t j = i + 1; j < db.levelInfo.size(); ++j)
      for (bool mirrored : {false, true})
        EXPECT_FALSE(sameLayout(db.levelInfo[i], db.levelInfo[j], mirrored))
            << "levels " << i + 1 << " and " << j + 1 << (mirrored ? " are mirrors" : " share a layout");
}

// One level from each part of the game: the first ramp (with the tutorial), a falling crate, a
// circling bar, the finale. The full run is `brimlet verify-levels` in CI.
TEST(Levels, SampleLevelsPassTheVerifier) {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text);
  for (int level : {1, 14, 31, 50}) {
    VerifyRow row = verifyLevel(*text, level);
    EXPECT_TRUE(row.passed) << formatVerifyRow(row);
    EXPECT_EQ(row.outcome, "won") << level;
    EXPECT_NE(row.farOutcome, "won") << level;
    EXPECT_TRUE(row.farLine) << level;
    if (level == 1) {
      EXPECT_EQ(row.stars, 3);
    }
  }
}

TEST(Verifier, RefusesLongHintsLosingHintsAndLevelsWonWithoutSolving) {
  // Level 1: the glass right under the tap, so any stroke wins: the far stroke must catch it.
  // Level 2: a 26-unit zigzag in the sky: longer than the ink, and it misses the glass anyway.
  // Level 3: a short hint far from the water: it does not win.
  std::vector<Vector2D> zigzag;
  for (int i = 0; i <= 6; ++i) zigzag.push_back({i % 2 ? 2.2f : -2.2f, 1.6f - 0.45f * static_cast<float>(i)});
  ASSERT_GT(polylineLength(zigzag), 25.0f);
  const std::string text = databaseOf({openLevel(0, 0, {{-2.3f, -1.0f}, {-1.5f, -1.0f}}),
                                       openLevel(-1.5f, 1.6f, zigzag),
                                       openLevel(-1.5f, 1.6f, {{1.6f, 1.0f}, {2.2f, 1.0f}})});
  VerifyRow trivial = verifyLevel(text, 1);
  EXPECT_FALSE(trivial.passed);
  EXPECT_EQ(trivial.farOutcome, "won");
  EXPECT_NE(trivial.reason.find("the far stroke won"), std::string::npos) << trivial.reason;

  VerifyRow tooLong = verifyLevel(text, 2);
  EXPECT_FALSE(tooLong.passed);
  EXPECT_NE(tooLong.reason.find("long, the ink lasts 25"), std::string::npos) << tooLong.reason;

  VerifyRow losing = verifyLevel(text, 3);
  EXPECT_FALSE(losing.passed);
  EXPECT_NE(losing.outcome, "won");
  EXPECT_NE(losing.reason.find("the hint did not win"), std::string::npos) << losing.reason;

  VerifyRow missing = verifyLevel(text, 4);
  EXPECT_FALSE(missing.passed);
  EXPECT_EQ(missing.outcome, "error");
}

TEST(Verifier, ChildProcessesReportTheSameRowsAsOneProcess) {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text);
  const std::vector<int> levels = {2, 23};
  std::vector<int> seen;
  std::vector<VerifyRow> rows = verifyLevels(*text, {.jobs = 2}, levels, [&](const VerifyRow& r) { seen.push_back(r.level); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    VerifyRow here = verifyLevel(*text, levels[i]);
    EXPECT_EQ(rows[i].level, levels[i]);
    EXPECT_EQ(toJson(rows[i]), toJson(here)) << "the same game in a child and here";
  }
}

TEST(Verifier, TheCommandPrintsTheClosingLineAndFailsOnAFailedLevel) {
  test::TempFolder dir("brim-verify");
  const auto file = dir.path() / "db.json";
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text);
  AllLevelData db = *parseLevelDatabase(*text);
  db.levelInfo.resize(1);
  db.levelInfo.push_back(openLevel(-1.5f, 1.6f, {{1.6f, 1.0f}, {2.2f, 1.0f}}));
  ASSERT_TRUE(files::writeText(file, writeLevelDatabase(db)));
  testing::internal::CaptureStdout();
  int status = runVerifyLevelsCommand({file.string(), "--jobs", "2"});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("1 passed, 1 failed"), std::string::npos) << out;
  EXPECT_NE(out.find("FAIL: the hint did not win"), std::string::npos) << out;
  EXPECT_EQ(runVerifyLevelsCommand({(dir.path() / "none.json").string()}), 2);
  EXPECT_EQ(runVerifyLevelsCommand({file.string(), "--jobs", "0"}), 2);
}

TEST(ContactSheet, OnePngWithEveryLevelInAGrid) {
  test::TempFolder dir("brim-sheet");
  const auto db = dir.path() / "db.json";
  const auto png = dir.path() / "sheet.png";
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text);
  AllLevelData all = *parseLevelDatabase(*text);
  all.levelInfo.resize(3);
  ASSERT_TRUE(files::writeText(db, writeLevelDatabase(all)));
  testing::internal::CaptureStdout();
  int status = runRenderLevelsCommand({"--out", png.string(), "--db", db.string(), "--columns", "2"});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  Texture sheet = Texture::fromFile(png);
  ASSERT_TRUE(sheet.valid());
  // Two columns and two rows of 180 x 320 pictures with 6-pixel gaps.
  EXPECT_EQ(sheet.width(), 2 * 180 + 3 * 6);
  EXPECT_EQ(sheet.height(), 2 * 320 + 3 * 6);
  // The level is drawn (not the empty background) and the fourth cell is left empty.
  Color inside = sheet.pixel(6 + 90, 6 + 160);
  Color empty = sheet.pixel(sheet.width() - 20, sheet.height() - 20);
  EXPECT_GT(inside.r + inside.g + inside.b, 1.5f);
  EXPECT_LT(empty.r + empty.g + empty.b, 0.8f);
  EXPECT_EQ(runRenderLevelsCommand({"--db", db.string()}), 2) << "no --out";
}

}  // namespace

// The strict checks hold a level to a player's hand. The level that was level 1 before its hint
// got a margin: its ramp moved 0.1 to the right no longer fills the glass. A tap moved under the
// hint button is named, with the control.
TEST(Verifier, StrictChecksNameTheVariantsThatLoseAndWhatLiesUnderTheHud) {
  LevelData thin;
  thin.tap = {{-1.8f, 2.6f}, static_cast<int>(DirectionOfTap::Down)};
  thin.glassPos = {2, -3.6f};
  thin.allObjects = {{static_cast<int>(TypeOfObj::Circle_N), {-2.2f, 0.9f}, 0, {0.3f, 0.3f}},
                     {static_cast<int>(TypeOfObj::Circle_N), {0.3f, 0.1f}, 0, {0.3f, 0.3f}}};
  thin.levelHint = {{-2.45f, 1.25f}, {0.6f, 0.42f}};
  LevelData underHud = thin;
  underHud.tap.pos = {2.0f, 2.7f};
  // A tap high in the right corner hides under the coin panel; one on the left wall, pouring
  // right, so far out that most of it is off the screen.
  LevelData underCoins = thin, outside = thin;
  underCoins.tap.pos = {2.45f, 3.2f};
  outside.tap = {{-2.9f, 2.0f}, static_cast<int>(DirectionOfTap::Right)};
  const std::string text = databaseOf({thin, underHud, underCoins, outside});

  VerifyDef basic;
  basic.strict = false;
  VerifyRow plain = verifyLevel(text, 1, basic);
  EXPECT_TRUE(plain.passed) << plain.reason;
  VerifyDef strict;
  VerifyRow row = verifyLevel(text, 1, strict);
  EXPECT_FALSE(row.passed);
  EXPECT_NE(row.lostVariants.find("right"), std::string::npos) << row.lostVariants;
  EXPECT_EQ(row.lostVariants.find("seed"), std::string::npos) << "the seeds do not decide this level: " << row.lostVariants;
  EXPECT_NE(row.reason.find("the hint loses right"), std::string::npos) << row.reason;
  EXPECT_LT(row.glassTilt, 10.0f);

  VerifyRow hud = verifyLevel(text, 2, strict);
  EXPECT_NE(hud.reason.find("the tap under HintButton"), std::string::npos) << hud.reason;
  EXPECT_EQ(hud.reason.find("CoinPanel"), std::string::npos) << hud.reason;
  VerifyRow coins = verifyLevel(text, 3, strict);
  EXPECT_NE(coins.reason.find("the tap under CoinPanel"), std::string::npos) << coins.reason;
  VerifyRow out = verifyLevel(text, 4, strict);
  EXPECT_NE(out.reason.find("the tap outside the view"), std::string::npos) << out.reason;
}

TEST(Verifier, ShippedLevelsThatWereMendedPassTheStrictChecks) {
  // 1: the ramp with a margin; 6: the tap out from under the hint button; 49: the ball too.
  auto text = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(text);
  for (int level : {1, 6, 49}) {
    VerifyRow row = verifyLevel(*text, level);
    EXPECT_TRUE(row.passed) << formatVerifyRow(row);
  }
}
