// The level solver: its stroke families, the same report for the same seed, the hint's
// robustness plays, the rank correlation and the chart.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "tools/solve_levels.h"

namespace brim {
namespace {

std::string builtIn() {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

TEST(Solver, StrokeFamiliesAreRepeatableAndStayInTheView) {
  const std::string text = builtIn();
  auto a = solverStrokes(text, 7, 5, 300), b = solverStrokes(text, 7, 5, 300), c = solverStrokes(text, 7, 6, 300);
  ASSERT_EQ(a.size(), 300u);
  std::set<std::string> families;
  bool differs = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    families.insert(a[i].family);
    ASSERT_EQ(a[i].lines.size(), b[i].lines.size());
    for (std::size_t l = 0; l < a[i].lines.size(); ++l) {
      ASSERT_EQ(a[i].lines[l].size(), b[i].lines[l].size());
      for (std::size_t p = 0; p < a[i].lines[l].size(); ++p) {
        EXPECT_EQ(a[i].lines[l][p].x, b[i].lines[l][p].x);
        EXPECT_EQ(a[i].lines[l][p].y, b[i].lines[l][p].y);
      }
    }
    if (a[i].lines[0][0].x != c[i].lines[0][0].x) differs = true;
    EXPECT_EQ(a[i].lines.size(), a[i].family == "two" || a[i].family == "detour" ? 2u : 1u);
  }
  EXPECT_EQ(families, (std::set<std::string>{"straight", "v", "l", "two", "carry", "detour", "hint"}));
  EXPECT_TRUE(differs) << "another seed gives other strokes";
  EXPECT_TRUE(solverStrokes(text, 999, 5, 10).empty()) << "no such level";
}

TEST(Solver, ALongRampRunsFromUnderTheTapToAboveTheGlass) {
  // Tap pouring down at (-2, 2.6), glass at (2, -3.6): a ramp begins under the tap, a little
  // behind its stream, and ends over the glass's mouth above the rim.
  AllLevelData db;
  LevelData l;
  l.tap = {{-2, 2.6f}, static_cast<int>(DirectionOfTap::Down)};
  l.glassPos = {2, -3.6f};
  l.levelHint = {{-2.2f, 1.5f}, {1.5f, -1}};
  db.levelInfo.push_back(l);
  int carries = 0;
  for (const SolverStroke& s : solverStrokes(writeLevelDatabase(db), 1, 2, 400)) {
    if (s.family != "carry") continue;
    ++carries;
    const std::vector<Vec2>& line = s.lines.at(0);
    ASSERT_GE(line.size(), 2u);
    EXPECT_LE(line.front().x, -2.0f);
    EXPECT_GE(line.front().x, -2.8f);
    EXPECT_LT(line.front().y, 2.6f);
    // The low end (before any lip) lies over the glass's mouth, above its rim at -2.16.
    const Vec2 low = line.size() > 2 && line.back().y > line[line.size() - 2].y ? line[line.size() - 2] : line.back();
    EXPECT_GE(low.x, 1.0f);
    EXPECT_LE(low.x, 2.0f);
    EXPECT_GT(low.y, -2.16f);
    EXPECT_LT(low.y, -0.9f);
  }
  EXPECT_GT(carries, 30) << "about three strokes in twenty are ramps";
}

TEST(Solver, ADetourTakesTheWaterRoundByTwoRampsToAboveTheMouth) {
  // Tap pouring down at (-1, 2.6), glass below it at (-1.5, -3.6): the first ramp runs down from
  // under the stream to a turn anywhere across the view; the second starts just below and past the
  // turn and runs down to above the mouth, reached from the turn's side.
  AllLevelData db;
  LevelData l;
  l.tap = {{-1, 2.6f}, static_cast<int>(DirectionOfTap::Down)};
  l.glassPos = {-1.5f, -3.6f};
  l.levelHint = {{-1.2f, 1.5f}, {-1.3f, -1}};
  db.levelInfo.push_back(l);
  int detours = 0, farSide = 0;
  for (const SolverStroke& s : solverStrokes(writeLevelDatabase(db), 1, 3, 600)) {
    if (s.family != "detour") continue;
    ++detours;
    ASSERT_EQ(s.lines.size(), 2u);
    const auto& first = s.lines[0];
    const auto& second = s.lines[1];
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_LT(first[0].y, 2.6f);
    EXPECT_LT(first[1].y, first[0].y) << "the first ramp runs downhill";
    const float along = first[1].x >= l.tap.pos.x ? 1.0f : -1.0f;
    EXPECT_LE(along * (first[0].x - l.tap.pos.x), -0.1f + 1e-4f) << "it starts behind the stream";
    EXPECT_LT(second[0].y, first[1].y) << "the second ramp starts under the turn";
    EXPECT_GT(second[0].y, second[1].y) << "and runs downhill to the glass";
    EXPECT_LE(std::fabs(first[1].x), 2.8125f);
    const float arrive = l.glassPos.x >= second[0].x ? 1.0f : -1.0f;
    EXPECT_LE(arrive * (second[1].x - l.glassPos.x), 0.0f) << "the mouth is reached from the turn's side";
    EXPECT_LE(std::fabs(second[1].x - l.glassPos.x), 0.9f + 1e-4f);
    EXPECT_GT(second[1].y, -2.16f);
    if (first[1].x > 1) ++farSide;
  }
  EXPECT_GT(detours, 30) << "about a tenth of the strokes are detours";
  EXPECT_GT(farSide, 5) << "some turns lie on the far side of the level";
}

TEST(Solver, SameSeedSameReportInChildrenAndHere) {
  const std::string text = builtIn();
  SolveDef def{.seed = 3, .budget = 30, .jobs = 2, .robustness = false};
  std::vector<SolveRow> first = solveLevels(text, def, {1, 9});
  std::vector<SolveRow> again = solveLevels(text, def, {1, 9});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(solveCsv(first), solveCsv(again));
  EXPECT_EQ(toJson(first[0]), toJson(solveLevel(text, 1, def))) << "a child plays the same games as this process";
  for (const SolveRow& r : first) {
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_GT(r.tried, 0) << r.level;
    EXPECT_LE(r.wins, r.tried);
    if (r.wins > 0) {
      EXPECT_GT(r.par, 0.0f);
      EXPECT_LT(r.par, 1.0f);
    }
  }
  SolveRow missing = solveLevel(text, 999, def);
  EXPECT_NE(missing.error.find("no level 999"), std::string::npos) << missing.error;
}

TEST(Solver, TheHintIsPlayedShiftedTurnedAndReseeded) {
  const std::string text = builtIn();
  SolveRow row = solveLevel(text, 14, {.budget = 0});
  EXPECT_EQ(row.tried, 0) << "no budget: no family strokes";
  // Up to eight shifts (blocked ones are skipped), two turns and ten seeds.
  EXPECT_GE(row.robustTried, 12);
  EXPECT_LE(row.robustTried, 20);
  EXPECT_EQ(row.robustFailures.find("seed1 "), std::string::npos) << "the verifier's own play wins: " << row.robustFailures;
  EXPECT_GE(row.robustWins, 1);
}

TEST(Solver, RankCorrelationOfDifficultyWithTheLevelNumber) {
  auto rows = [](std::vector<std::pair<int, int>> winsOfTen) {
    std::vector<SolveRow> out;
    for (auto [level, wins] : winsOfTen) {
      SolveRow r;
      r.level = level;
      r.tried = 10;
      r.wins = wins;
      out.push_back(r);
    }
    return out;
  };
  EXPECT_DOUBLE_EQ(difficultyRankCorrelation(rows({{1, 9}, {2, 6}, {3, 4}, {4, 1}})), -1.0);
  EXPECT_DOUBLE_EQ(difficultyRankCorrelation(rows({{1, 1}, {2, 2}, {3, 3}})), 1.0);
  EXPECT_DOUBLE_EQ(difficultyRankCorrelation(rows({{1, 5}, {2, 5}, {3, 5}})), 0.0) << "no spread";
  EXPECT_DOUBLE_EQ(difficultyRankCorrelation(rows({{1, 5}})), 0.0);
  // Ties share their mean rank: ranks of the shares are 2.5, 2.5, 1, 4 against 1, 2, 3, 4.
  EXPECT_NEAR(difficultyRankCorrelation(rows({{1, 5}, {2, 5}, {3, 1}, {4, 9}})), 0.3162, 1e-4);
}

TEST(Solver, CsvAndChart) {
  std::vector<SolveRow> rows(2);
  rows[0].level = 1;
  rows[0].tried = 10;
  rows[0].wins = 5;
  rows[0].par = 0.25f;
  rows[0].underThree = 1;
  rows[0].families = "straight 5/10";
  rows[1].level = 2;
  rows[1].tried = 4;
  rows[1].robustTried = 3;
  rows[1].robustFailures = "left";
  const std::string csv = solveCsv(rows);
  EXPECT_EQ(csv,
            "level,tried,wins,win_share,par,under_three_share,tipped_wins,robust_wins,robust_tried,robust_failures,families,"
            "error\n"
            "1,10,5,0.5000,0.2500,0.2000,0,0,0,,straight 5/10,\n"
            "2,4,0,0.0000,,0.0000,0,0,3,left,,\n");
  Texture chart = solveChart(rows);
  ASSERT_TRUE(chart.valid());
  EXPECT_EQ(chart.height(), 470);
  // Level 1's bar reaches half way up the plot: blue just above the axis, background above it.
  const int x = 60 + 2 + 5, axis = 20 + 400;
  auto isBar = [&](int y) { return std::abs(chart.pixel(x, y).b - 214.0f / 255) < 0.01f && chart.pixel(x, y).r < 0.3f; };
  EXPECT_TRUE(isBar(axis - 10));
  EXPECT_TRUE(isBar(axis - 150));
  EXPECT_FALSE(isBar(axis - 250));
  EXPECT_FALSE(solveChart({}).valid());
}

}  // namespace
}  // namespace brim
