// The level verifier: plays every level of a database headless and proves it solvable, and not
// won without solving it.
//
//   brimlet verify-levels [FILE] [--jobs N] [--seed S] [--level-seconds S] [--basic]
//
// For each level it draws the level's hint line through the real pointer path (StrokePlayer) and
// runs to the outcome; then, in a fresh game, it draws a short stroke far from the tap, the glass,
// the water's free fall, the objects and the hint, which starts the physics but must not win. A
// level passes when the hint wins with at least one star, the hint is no longer than the whole ink
// (25 world units), and the far stroke left a line and did not win.
//
// Unless `--basic` is given it also holds the level to a player's hand: the hint must still win
// moved 0.1 left, right and up (a moved line that runs into an object is skipped: a player's
// would be blocked there too), turned 3 degrees either way, and on seeds 2 to 5; the glass may
// tip at most 10 degrees during the hint's play; and no object, tap or glass may lie under a HUD
// button.
//
// One row per level (level, outcome with the hint, caught, ink left, stars, outcome of the far
// stroke, and why a failed level failed), a progress bar on standard error when it is a terminal,
// and the closing line "N passed, M failed". Exit status 0 when every level passed, 1 when one
// failed, 2 for bad arguments or a database that is not one.
//
// Levels are independent headless games, so they run in forked child processes, `--jobs` at a time
// (the number of cores by default), each reporting its row as one JSON line over a pipe. A child
// that dies without a row fails its level, and so does one that runs past `--level-seconds` of
// real time (it is stopped). Ctrl-C or SIGTERM stops the running children too (tools/signals.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "level_data/level_records.h"
#include "platform/geom.h"

namespace brim::cli {
struct Command;
}

namespace brim {

/// How the verifier plays.
struct VerifyDef {
  std::uint64_t seed = 1;      ///< random seed of both games of a level
  float maxSeconds = 40;       ///< game seconds before a play times out
  int jobs = 0;                ///< levels at a time; 0: the number of cores
  /// Real seconds a level's child may take (both plays) before it is stopped and the level fails;
  /// a level takes about a second here, and a slow 2-core machine under the sanitizers ten times
  /// that. Levels verified in this process (when no child can be forked) have no limit.
  float levelSeconds = 120;
  /// Also hold the level to a player's hand: the hint must win moved 0.1 left, right and up (where
  /// the moved line is not blocked), turned 3 degrees either way and on seeds 2 to 5; the glass
  /// may tip at most 10 degrees during the hint's play; no object, tap or glass may lie under a
  /// HUD control. Off, only the hint and the far stroke are played (`--basic`).
  bool strict = true;
};

/// The verdict on one level.
struct VerifyRow {
  std::int32_t level = 0;          ///< 1-based level number
  std::string outcome;             ///< the hint's play: "won", "restarted", "timeout" or "error"
  std::int32_t caught = 0;         ///< particles the glass caught with the hint (by the win, when won)
  float ink = 0;                   ///< ink left after the hint, 0 to 1
  std::int32_t stars = 0;          ///< stars the hint earned
  float hintLength = 0;            ///< length of the hint polyline, world units
  std::string farOutcome;          ///< the far stroke's play
  bool farLine = false;            ///< whether the far stroke left a line (started the physics)
  std::vector<Vector2D> farStroke; ///< the far stroke's two ends
  float glassTilt = 0;             ///< the glass's largest tilt during the hint's play, degrees
  std::string lostVariants;        ///< the moved, turned or reseeded hints that lost (strict)
  bool passed = false;             ///< every check held
  std::string reason;              ///< why not (empty when passed)

  template <class V>
  void fields(V& v) {
    v("level", level);
    v("outcome", outcome);
    v("caught", caught);
    v("ink", ink);
    v("stars", stars);
    v("hintLength", hintLength);
    v("farOutcome", farOutcome);
    v("farLine", farLine);
    v("farStroke", farStroke);
    v("glassTilt", glassTilt);
    v("lostVariants", lostVariants);
    v("passed", passed);
    v("reason", reason);
  }
};

/// Length of a polyline.
float polylineLength(const std::vector<Vector2D>& points);

/// The short stroke far from everything that matters in `level` (two world points, or one point
/// when no clear place exists). `clear(p)` tells whether a point lies outside every collider.
std::vector<Vec2> farStrokeFor(const LevelData& level, const std::function<bool(Vec2, Vec2)>& clear);

/// Verifies one level of the database text in this process (both games run here, one after the
/// other; no other engine may be running).
VerifyRow verifyLevel(const std::string& databaseText, int level, const VerifyDef& def = {});

/// Verifies levels 1 to the count of the database (or the given ones), `def.jobs` at a time in
/// child processes; `onRow` sees each row as soon as it is in (in any order). Rows come back in
/// level order.
std::vector<VerifyRow> verifyLevels(const std::string& databaseText, const VerifyDef& def,
                                    const std::vector<int>& levels,
                                    const std::function<void(const VerifyRow&)>& onRow = {});

/// One row of the verifier's table.
std::string formatVerifyRow(const VerifyRow& row);

/// The `brimlet verify-levels` sub-command.
cli::Command verifyLevelsCommand();

/// `brimlet verify-levels ...` (arguments after the command name); returns the exit status.
int runVerifyLevelsCommand(const std::vector<std::string>& args);

}  // namespace brim
