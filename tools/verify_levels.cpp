/*
 * Checks that levels can be won by their hint and not by a stroke that has nothing to do with the
 * solution. For one level it plays the hint, then a short stroke placed far from everything, then
 * in strict mode variants of the hint, each in a fresh game, and collects the reasons for a
 * failure in one row. Many levels run in child processes that send their rows back as JSON. The
 * command loads and checks the database first, prints the rows in level order while they come in,
 * and turns the number of failures into the exit status.
 */
#include "tools/verify_levels.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "level_data/level_database.h"
#include "play/game_manager.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "tools/child_jobs.h"
#include "tools/cli.h"
#include "tools/level_probe.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim {

namespace {

// The ink lasts this many world units of drawing over free space.
constexpr float kInkLength = 1.0f / kInkPerUnit;
// The most the glass may tip during the hint's play in the strict checks, degrees.
constexpr float kMostGlassTilt = 10;
// Half the far stroke's length.
constexpr float kFarHalfLength = 0.3f;
// Where the far stroke may go: inside the view, below the top bar, clear of the hint button and
// of the share button (a press on a button draws nothing).
constexpr float kViewHalfWidth = 2.8125f;
constexpr float kFarTop = 3.2f, kFarBottom = -4.6f;
const Rect kHintButtonArea{1.2f, 2.2f, 1.7f, 1.6f};    // x, y (bottom left), width, height
const Rect kShareButtonArea{-2.5f, 2.3f, 1.25f, 1.2f};  // the same, on the left

// True for the share button's area as well as the hint button's.
bool inHintButtonArea(Vec2 p) { return kHintButtonArea.contains(p) || kShareButtonArea.contains(p); }

// A point the far stroke keeps away from, with the size of what it stands for.
struct KeepAway {
  // The radius is taken off the distance to the point, so a large thing pushes the stroke further
  // away than a small one.
  Vec2 at;
  float radius = 0;
};

// Turns the level into circles to avoid: the tap, the water's likely path, the glass, the objects
// and the hint's own points. The tap is added whatever the level holds, so the list is not empty.
std::vector<KeepAway> keepAwayPoints(const LevelData& level) {
  std::vector<KeepAway> out;
  const Vec2 tap{level.tap.pos.x, level.tap.pos.y};
  out.push_back({tap, 0.6f});
  // The water's fall when nothing is in its way: pushed sideways by a sideways tap, then falling.
  float vx = level.tap.dir == static_cast<int>(DirectionOfTap::Right)  ? 2.3f
             : level.tap.dir == static_cast<int>(DirectionOfTap::Left) ? -2.3f
                                                                       : 0.0f;
  // Samples the fall every 0.04 seconds, with 4.905 as half of the gravity 9.81. After 1 second a
  // sideways tap has moved the water 2.3 across and 4.905 down. The path ends below -5.5.
  for (float t = 0; t < 2.0f; t += 0.04f) {
    Vec2 p{tap.x + vx * t, tap.y - 4.905f * t * t};
    if (p.y < -5.5f) break;
    out.push_back({p, 0.25f});
  }
  const Vec2 glass{level.glassPos.x, level.glassPos.y};
  // Three overlapping circles stacked upwards from the glass's position cover its height.
  for (float dy : {0.0f, 0.7f, 1.4f}) out.push_back({glass + Vec2{0, dy}, 0.7f});
  for (const BaseObject& o : level.allObjects) {
    float size = std::max(std::fabs(o.scale.x), std::fabs(o.scale.y));
    bool bar = o.objType == static_cast<int>(TypeOfObj::line_Rotator_C) ||
               o.objType == static_cast<int>(TypeOfObj::line_Rotator_E);
    // The size is the larger of the two scales, whatever its sign. At scale 2 the two bar kinds
    // keep a radius of 3.2, other objects 1.5.
    out.push_back({{o.pos.x, o.pos.y}, size * (bar ? 1.6f : 0.75f)});
  }
  for (const Vector2D& p : level.levelHint) out.push_back({{p.x, p.y}, 0.3f});
  return out;
}

std::string describeOutcome(const std::string& outcome) { return outcome.empty() ? "-" : outcome; }

}  // namespace

// Adds up the straight distances between neighbouring points; an empty list or a single point
// gives 0.
float polylineLength(const std::vector<Vector2D>& points) {
  float total = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  return total;
}

// Scores a grid of centres 0.1 apart by their distance to the nearest circle, then returns the
// ends of the best level stroke that `clear` accepts. An empty `clear` accepts the first one. The
// result is empty when no candidate passes, so a caller must not count on two points.
std::vector<Vec2> farStrokeFor(const LevelData& level, const std::function<bool(Vec2, Vec2)>& clear) {
  const std::vector<KeepAway> keep = keepAwayPoints(level);
  struct Candidate {
    Vec2 centre;
    float score;
  };
  std::vector<Candidate> candidates;
  // Centres go out to 2.3625, so an end lies at most at 2.6625, which is 0.15 inside the view's
  // edge.
  const float xMax = kViewHalfWidth - 0.45f;
  // The small tolerance keeps the last row and column in the grid although repeated additions of
  // 0.1 gather rounding error.
  for (float y = kFarBottom; y <= kFarTop + 1e-4f; y += 0.1f)
    for (float x = -xMax; x <= xMax + 1e-4f; x += 0.1f) {
      Vec2 c{x, y};
      // Testing the two ends is enough: the stroke is level and 0.6 long, and the narrower button
      // area is 1.25 wide, so neither area fits between the ends.
      if (inHintButtonArea(c + Vec2{kFarHalfLength, 0}) || inHintButtonArea(c - Vec2{kFarHalfLength, 0}))
        continue;
      float score = 1e9f;
      // The nearest circle decides. A centre 2 away from a glass point of radius 0.7 scores at
      // most 1.3, and one inside a circle scores below 0; it stays in the list as a last resort.
      for (const KeepAway& k : keep) score = std::min(score, distance(c, k.at) - k.radius);
      candidates.push_back({c, score});
    }
  // A stable sort leaves equal scores in grid order, so the choice between them does not depend on
  // the sort's implementation.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (const Candidate& c : candidates) {
    Vec2 a = c.centre - Vec2{kFarHalfLength, 0}, b = c.centre + Vec2{kFarHalfLength, 0};
    if (!clear || clear(a, b)) return {a, b};
  }
  return {};
}

namespace {

// The strict checks of a level whose hint was played (row holds that play).
std::vector<std::string> strictFaults(const std::string& databaseText, int level, const VerifyDef& def, VerifyRow& row) {
  std::vector<std::string> faults;
  // Uses the tilt that verifyLevel() stored from the hint's play, so that play has to come first.
  // A tilt of exactly 10 passes.
  if (row.glassTilt > kMostGlassTilt) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the glass tips %.0f degrees during the hint's play", static_cast<double>(row.glassTilt));
    faults.push_back(buf);
  }
  std::vector<HintVariant> variants;
  {
    // The block ends the probe and its session before the sessions for the variants are opened;
    // only the list of variants is carried out of it.
    LevelProbe probe(databaseText, level);
    if (!probe.ok()) return faults;
    for (const std::string& overlap : probe.hudOverlaps()) faults.push_back(overlap);
    const std::vector<HintShift> shifts = {kAllHintShifts[0], kAllHintShifts[1], kAllHintShifts[2]};  // left, right, up
    // Turned and reseeded hints are recognised by the start of their name and are kept without a
    // test. A shifted hint is kept only if its line is free, since a blocked stroke would say
    // nothing about how robust the hint is.
    for (HintVariant& v : hintVariants(probe.session().hint(), shifts, 0.1f, {-3, 3}, {2, 3, 4, 5}, def.seed))
      if (v.name.rfind("turn", 0) == 0 || v.name.rfind("seed", 0) == 0 || probe.lineFree(v.line))
        variants.push_back(std::move(v));
  }
  StrokePlayerDef play;
  play.maxSeconds = def.maxSeconds;
  play.afterWin = 0;  // a win is final: nothing after it changes the verdict
  for (const HintVariant& v : variants) {
    LevelSession session({.level = level, .database = databaseText, .seed = v.seed});
    if (!session.ok()) continue;
    StrokePlayer player(session.runner(), play);
    // A timeout or a restart counts as lost, like anything but a win. Two losses read as "right,
    // turn+3" in the row and in the fault made from it.
    if (player.play(v.line).outcome != "won") row.lostVariants += (row.lostVariants.empty() ? "" : ", ") + v.name;
  }
  if (!row.lostVariants.empty()) faults.push_back("the hint loses " + row.lostVariants);
  return faults;
}

}  // namespace

// Gathers all faults rather than stopping at the first, so one run shows everything wrong with a
// level. Only an unparsed database or a missing level returns early, with both outcomes set to
// "error" and no game started.
VerifyRow verifyLevel(const std::string& databaseText, int level, const VerifyDef& def) {
  VerifyRow row;
  row.level = level;
  auto db = parseLevelDatabase(databaseText);
  const LevelData* record = db ? findLevel(*db, level) : nullptr;
  if (!record) {
    row.outcome = row.farOutcome = "error";
    row.reason = db ? "there is no level " + std::to_string(level) : "the database does not parse";
    return row;
  }
  row.hintLength = polylineLength(record->levelHint);
  // A fault of the record itself (an empty hint, an unknown kind) is the cause to name, rather
  // than the lost play it leads to.
  std::vector<std::string> recordFaults;
  for (const LevelProblem& p : findLevelProblems(*db))
    if (p.level == level) recordFaults.push_back(p.message);
  StrokePlayerDef play;
  play.maxSeconds = def.maxSeconds;
  // The verdict is fixed at the win: the stars and the ink are set, and the glass is frozen, so it
  // tips no further. The seconds after it, with the most water in play, are not played.
  play.afterWin = 0;
  // Set by the first session that fails to open. The plays after it are skipped, but the checks of
  // the record below are still reported.
  std::string sessionError;

  // The hint, drawn as a player would.
  {
    // Each play has its own block, so the first game is gone before the second one starts.
    LevelSession session({.level = level, .database = databaseText, .seed = def.seed});
    if (!session.ok()) {
      sessionError = session.error();
    } else {
      StrokePlayer player(session.runner(), play);
      PlayResult r = player.play(session.hint());
      row.outcome = r.outcome;
      row.caught = r.caught;
      row.ink = r.ink;
      row.stars = r.stars;
      row.glassTilt = r.maxGlassTilt;
    }
  }
  // A short stroke far from everything, in a fresh game: it starts the physics and must not win.
  if (sessionError.empty()) {
    LevelSession session({.level = level, .database = databaseText, .seed = def.seed});
    if (!session.ok()) {
      sessionError = session.error();
    } else {
      session.runner().frame();  // the level has started: obstacles frozen, hints hidden
      Physics& physics = physicsOf(session.engine());
      // Sensors count as obstacles here too, so the far stroke also stays out of areas that only
      // detect contact.
      QueryFilter all{.includeSensors = true};
      auto clear = [&](Vec2 a, Vec2 b) {
        physics.flush();
        // Tests five points, 0.15 apart on a stroke of 0.6, and then casts a ray from each end to
        // the other. A hit in any of these rejects the place.
        for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
          if (physics.overlapPoint(a + (b - a) * f, all)) return false;
        return !physics.raycast(a, b - a, distance(a, b), all) && !physics.raycast(b, a - b, distance(a, b), all);
      };
      std::vector<Vec2> stroke = farStrokeFor(*record, clear);
      for (Vec2 p : stroke) row.farStroke.push_back({p.x, p.y});
      StrokePlayer player(session.runner(), play);
      // An empty stroke draws nothing, but the game is still run to an outcome, which costs up to
      // maxSeconds of game time.
      PlayResult r = player.play(stroke);
      row.farOutcome = r.outcome;
      row.farLine = r.strokeReleased;
    }
  }

  // A player's hand: the hint moved and turned a little, other seeds, and the HUD kept clear.
  std::vector<std::string> handFaults;
  // Runs after the hint's play because it reads that play's tilt from the row; it also fills in
  // row.lostVariants.
  if (def.strict && sessionError.empty()) handFaults = strictFaults(databaseText, level, def, row);

  std::vector<std::string> why;
  if (!sessionError.empty()) {
    // Only outcomes still empty become "error": if the hint was played and the second session
    // failed, the hint's real outcome stays.
    if (row.outcome.empty()) row.outcome = "error";
    if (row.farOutcome.empty()) row.farOutcome = "error";
    why.push_back(sessionError);
  }
  if (row.hintLength > kInkLength) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the hint is %.2f long, the ink lasts %.0f", static_cast<double>(row.hintLength),
                  static_cast<double>(kInkLength));
    why.push_back(buf);
  }
  why.insert(why.end(), recordFaults.begin(), recordFaults.end());
  if (sessionError.empty()) {
    if (row.outcome != "won") {
      // The record's faults are already in the list, so the level fails either way; this general
      // message is added only when there is no better cause.
      if (recordFaults.empty()) why.push_back("the hint did not win");
    } else if (row.stars < 1) {
      why.push_back("the hint leaves ink for no star");
    }
    if (row.farOutcome == "won") why.push_back("the far stroke won");
    // A stroke that left no line could not have won anyway, so without this check the far play
    // would pass without having tested anything.
    if (!row.farLine) why.push_back("the far stroke left no line");
    why.insert(why.end(), handFaults.begin(), handFaults.end());
  }
  for (std::size_t i = 0; i < why.size(); ++i) row.reason += (i ? "; " : "") + why[i];
  row.passed = why.empty();
  return row;
}

// The ink is rounded down, so 0.999 shows as 99 % and 100 % means that none was used. A line
// longer than the buffer is cut at 511 characters.
std::string formatVerifyRow(const VerifyRow& row) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%5d  %-9s  %6d  %4.0f %%  %5d  %-9s  %s", row.level,
                describeOutcome(row.outcome).c_str(), row.caught, std::floor(static_cast<double>(row.ink) * 100),
                row.stars, describeOutcome(row.farOutcome).c_str(),
                row.passed ? "pass" : ("FAIL: " + row.reason).c_str());
  return buf;
}

// Runs verifyLevel() for each level in a child process and takes its row back as one line of JSON.
// Rows are stored by level number, because children may finish in any order, and are returned in
// the order of `levels`.
std::vector<VerifyRow> verifyLevels(const std::string& databaseText, const VerifyDef& def,
                                    const std::vector<int>& levels,
                                    const std::function<void(const VerifyRow&)>& onRow) {
  std::map<int, VerifyRow> done;
  runInChildren(
      levels, def.jobs, [&](int level) { return toJson(verifyLevel(databaseText, level, def)); },
      [&](const ChildResult& r) {
        std::optional<VerifyRow> row = r.ok ? fromJson<VerifyRow>(r.line) : std::nullopt;
        // A report counts only if it parses and names the level that was asked for. Otherwise an
        // error row takes its place, so a child that fails shows up as a failed level.
        if (!row || row->level != r.job) {
          row = VerifyRow{};
          row->level = r.job;
          row->outcome = row->farOutcome = "error";
          row->reason = r.ok ? "the level's report does not read" : (r.late ? "the level " : "") + r.reason;
        }
        // The callback has to come before the next line, which moves the row's contents into the
        // map.
        if (onRow) onRow(*row);
        done[row->level] = std::move(*row);
      },
      def.levelSeconds);
  std::vector<VerifyRow> rows;
  for (int level : levels)
    if (auto it = done.find(level); it != done.end()) rows.push_back(it->second);
  return rows;
}

// ---------------------------------------------------------------------------------------------
// The command

namespace {

constexpr const char* kUsage =
    "usage: brimlet verify-levels [FILE] [--levels A-B] [--jobs N] [--seed S] [--level-seconds S] [--basic]\n";

void drawProgress(int done, int total) {
  constexpr int kWidth = 30;
  // Whole-number division rounds down: 7 of 20 fills 10 of the 30 places. `done` must not exceed
  // `total`, or the count of dashes below would turn negative. No levels at all gives a full bar.
  int filled = total > 0 ? done * kWidth / total : kWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %d/%d", bar.c_str(), done, total);
  std::fflush(stderr);
}

}  // namespace

namespace {

struct VerifyOptions {
  VerifyDef def;
  std::string file;
  std::string levels;  // "N" or "A-B"; empty: all
  int seed = -1;  // none given: VerifyDef's own
};

// Returns 0 when all levels pass, 1 when at least one fails, 2 when the database cannot be read or
// used, and the usage status for a bad range.
int verify(const VerifyDef& def, const std::string& file, const std::string& range) {
  files::ReadError readError;
  std::optional<std::string> text = file.empty() ? files::loadTextResource(kLevelDatabaseResource)
                                                 : files::readText(file, kMaxDatabaseBytes, &readError);
  const std::string source = file.empty() ? std::string("the built-in level database") : file;
  if (!text) {
    std::fprintf(stderr, "verify-levels: cannot read %s%s%s\n", source.c_str(), readError.why.empty() ? "" : ": ",
                 readError.why.c_str());
    return 2;
  }
  std::string why;
  // Checked here before any child is started, so a bad database gives one message rather than an
  // error for each level.
  auto db = parseUsableLevelDatabase(*text, &why);
  if (!db) {
    std::fprintf(stderr, "verify-levels: %s is not a playable level database: %s\n", source.c_str(), why.c_str());
    return 2;
  }
  const int count = static_cast<int>(db->levelInfo.size());
  int first = 1, last = count;
  if (!range.empty() && !cli::parseLevelRange(range, count, first, last)) {
    std::fprintf(stderr, "verify-levels: --levels must be N or A-B within 1-%d\n%s", count, kUsage);
    return cli::kUsageError;
  }
  std::vector<int> levels;
  for (int n = first; n <= last; ++n) levels.push_back(n);

  // The bar is drawn only on a terminal, so redirected error output holds no control codes.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const int total = static_cast<int>(levels.size());
  int finished = 0;
  // Rows are printed in level order as soon as every earlier level is in.
  std::map<int, VerifyRow> pending;
  int nextToPrint = first;
  std::printf("level  hint       caught   ink    stars  far        verdict\n");
  std::fflush(stdout);
  if (terminal) drawProgress(0, total);
  auto onRow = [&](const VerifyRow& row) {
    ++finished;
    pending[row.level] = row;
    if (terminal) std::fprintf(stderr, "\r\033[K");
    // If level 2 finishes before level 1 it waits in `pending`; when level 1 arrives, both are
    // printed and nextToPrint becomes 3.
    while (!pending.empty() && pending.begin()->first == nextToPrint) {
      std::printf("%s\n", formatVerifyRow(pending.begin()->second).c_str());
      pending.erase(pending.begin());
      ++nextToPrint;
    }
    std::fflush(stdout);
    if (terminal) drawProgress(finished, total);
  };
  std::vector<VerifyRow> rows = verifyLevels(*text, def, levels, onRow);
  if (terminal) std::fprintf(stderr, "\r\033[K");
  // Prints rows still held back because an earlier level never reported; the map keeps them in
  // level order.
  for (auto& [level, row] : pending) std::printf("%s\n", formatVerifyRow(row).c_str());
  int passed = 0;
  for (const VerifyRow& r : rows) passed += r.passed ? 1 : 0;
  // Counted from the levels asked for, not from the rows, so a level without a row counts as
  // failed.
  const int failed = total - passed;
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

cli::Command verifyLevelsCommand() {
  return {"verify-levels",
          "[FILE] [--levels A-B] [--jobs N] [--seed S] [--level-seconds S] [--basic]: play every level by its hint "
          "and by a far stroke",
          kUsage,
          [](CLI::App& app) -> cli::Action {
            // The options write into this object while parsing and the action reads it later, so
            // the returned lambda holds a share to keep it alive.
            auto o = std::make_shared<VerifyOptions>();
            app.add_option("file", o->file, "a level database file (default: the built-in one)")->type_name("FILE");
            app.add_option("--levels", o->levels, "the levels to verify, N or A-B (default: all)");
            cli::addInt(app, "--jobs", o->def.jobs, 1, 1000000, "levels played at once, each in its own process");
            cli::addInt(app, "--seed", o->seed, 0, 1000000, "the random seed of every play");
            // The flag stores false, so giving --basic switches `strict` off.
            app.add_flag("--basic{false}", o->def.strict,
                         "play only the hint and the far stroke: no moved, turned or reseeded hints, no glass tilt "
                         "or HUD check");
            cli::addFloat(app, "--level-seconds", o->def.levelSeconds, 0, 86400,
                          "real seconds a level may take before it fails (default 120)");
            return [o] {
              if (o->seed >= 0) o->def.seed = static_cast<std::uint64_t>(o->seed);
              return verify(o->def, o->file, o->levels);
            };
          }};
}

int runVerifyLevelsCommand(const std::vector<std::string>& args) {
  return cli::runCommand(verifyLevelsCommand(), args);
}

}  // namespace brim
