// The level solver: measures how hard each level is by playing it with many strokes a player
// might draw, and how robust its hint is.
//
//   brimlet solve-levels [FILE] [--levels A-B] [--jobs N] [--budget S] [--seed S] [--out DIR]
//
// Every play is a fresh headless game in which the strokes are drawn through the real pointer
// path at a finger's pace (StrokePlayer). The strokes come from families drawn from a seeded
// generator: straight segments over a grid of positions, angles and lengths around the tap, the
// glass and the hint; V and L shapes; two-line solutions; and the hint moved and turned. A stroke
// whose first point lies inside an object or outside the view is not drawn. Plays go on until
// `budget` seconds of game time have been played on the level, so the same seed and budget give
// the same report on every machine.
//
// Per level it reports the share of drawn strokes that win (its difficulty), the least ink of
// any win (its par), the share of wins with fewer than three stars, the wins with the glass
// tipped more than 15 degrees, and the hint's robustness: the hint shifted 0.1 in eight
// directions (where the shifted stroke is not blocked), turned by -3 and +3 degrees, and played
// on seeds 1 to 10. It writes DIR/solve.csv and DIR/solve.png (difficulty as bars, par as dots,
// by level number) and prints the rank correlation of difficulty with the level number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/image.h"
#include "tools/cli.h"

namespace brim {

/// How the solver plays.
struct SolveDef {
  std::uint64_t seed = 1;  ///< seed of the stroke families (and of the games)
  float budget = 600;      ///< game seconds of play per level for the families
  float maxSeconds = 40;   ///< game seconds before one play times out
  int jobs = 0;            ///< levels at a time; 0: the number of cores
  bool robustness = true;  ///< also play the hint's shifted, turned and reseeded variants
};

/// A stroke a player might draw: one or two polylines of world points.
struct SolverStroke {
  std::string family;                     ///< "straight", "v", "l", "two", "carry", "hint"
  std::vector<std::vector<Vec2>> lines;   ///< drawn one after another
};

/// What the solver found on one level.
struct SolveRow {
  std::int32_t level = 0;
  std::int32_t tried = 0;          ///< strokes drawn that left a line
  std::int32_t wins = 0;           ///< of those, won
  float par = -1;                  ///< least ink used by a win, 0 to 1 (-1: no win)
  std::int32_t underThree = 0;     ///< wins with fewer than three stars
  std::int32_t tipped = 0;         ///< wins with the glass tipped over 15 degrees
  std::int32_t robustTried = 0;    ///< hint variants played (shifts, turns, seeds)
  std::int32_t robustWins = 0;     ///< of those, won
  std::string robustFailures;      ///< the variants that did not win ("right", "turn+3", "seed4" ...)
  std::string families;            ///< wins of tried per family, "straight 2/18 carry 3/7 ..."
  std::string tippedStrokes;       ///< the first few tipped wins: family, tilt and points, "; " between
  std::string error;               ///< why the level could not be solved (empty when it could)

  /// Share of drawn strokes that won (0 when none was drawn).
  float winShare() const { return tried > 0 ? static_cast<float>(wins) / tried : 0; }
  /// Share of wins with fewer than three stars (0 when none won).
  float underThreeShare() const { return wins > 0 ? static_cast<float>(underThree) / wins : 0; }

  template <class V>
  void fields(V& v) {
    v("level", level);
    v("tried", tried);
    v("wins", wins);
    v("par", par);
    v("underThree", underThree);
    v("tipped", tipped);
    v("robustTried", robustTried);
    v("robustWins", robustWins);
    v("robustFailures", robustFailures);
    v("families", families);
    v("tippedStrokes", tippedStrokes);
    v("error", error);
  }
};

/// The candidate strokes of a level, in the order they are tried (deterministic for a seed).
std::vector<SolverStroke> solverStrokes(const std::string& databaseText, int level, std::uint64_t seed,
                                        std::size_t count);

/// Solves one level in this process (no other engine may be running).
SolveRow solveLevel(const std::string& databaseText, int level, const SolveDef& def = {});

/// Solves the given levels, `def.jobs` at a time in child processes; rows in level order.
std::vector<SolveRow> solveLevels(const std::string& databaseText, const SolveDef& def,
                                  const std::vector<int>& levels);

/// The report as CSV, one header line then a line per level.
std::string solveCsv(const std::vector<SolveRow>& rows);

/// Spearman's rank correlation of the win share with the level number (0 for fewer than 2 rows).
double difficultyRankCorrelation(const std::vector<SolveRow>& rows);

/// The chart: the win share of each level as a bar, its par as a dot, level numbers below.
Texture solveChart(const std::vector<SolveRow>& rows);

/// The `brimlet solve-levels` sub-command.
cli::Command solveLevelsCommand();
/// `brimlet solve-levels ...` (arguments after the command name); returns the exit status.
int runSolveLevelsCommand(const std::vector<std::string>& args);

}  // namespace brim
