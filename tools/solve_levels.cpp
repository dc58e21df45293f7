#include "tools/solve_levels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>

#include "level_data/level_database.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "tools/child_jobs.h"
#include "tools/level_probe.h"
#include "tools/pixel_canvas.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim {

namespace {

// Where a stroke may start: inside the view, below the top bar.
constexpr float kViewHalfWidth = 2.8125f;
constexpr float kTop = 3.3f, kBottom = -4.9f;
// Wins with the glass turned further than this from upright are counted as tipped.
constexpr float kTippedDegrees = 15;
// The hint's robustness: how far it is shifted and turned, and the seeds it is played on.
constexpr float kShift = 0.1f;
constexpr float kTurnDegrees = 3;
constexpr int kRobustSeeds = 10;

std::vector<Vec2> toVec2(const std::vector<Vector2D>& pts) {
  std::vector<Vec2> out;
  for (const Vector2D& p : pts) out.push_back({p.x, p.y});
  return out;
}

bool inView(Vec2 p) { return std::fabs(p.x) <= kViewHalfWidth && p.y <= kTop && p.y >= kBottom; }

// The region the families draw in: the box around the tap, the glass and the hint, grown by one
// unit and kept inside the view.
struct Region {
  float x0, x1, y0, y1;
  Vec2 pick(device::Random& rng) const { return {rng.range(x0, x1), rng.range(y0, y1)}; }
};

Region regionOf(const LevelData& level) {
  std::vector<Vec2> pts = toVec2(level.levelHint);
  pts.push_back({level.tap.pos.x, level.tap.pos.y});
  pts.push_back({level.glassPos.x, level.glassPos.y});
  Region r{pts[0].x, pts[0].x, pts[0].y, pts[0].y};
  for (Vec2 p : pts) {
    r.x0 = std::min(r.x0, p.x);
    r.x1 = std::max(r.x1, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.y1 = std::max(r.y1, p.y);
  }
  r.x0 = std::max(r.x0 - 1, -kViewHalfWidth);
  r.x1 = std::min(r.x1 + 1, kViewHalfWidth);
  r.y0 = std::max(r.y0 - 1, kBottom);
  r.y1 = std::min(r.y1 + 1, kTop);
  return r;
}

// A straight segment of `length` at `degrees` about `c`, with the drawing direction picked at
// random (players draw both ways).
std::vector<Vec2> segment(Vec2 c, float degrees, float length, bool reverse) {
  const float r = degrees * 3.14159265f / 180;
  const Vec2 half{std::cos(r) * length / 2, std::sin(r) * length / 2};
  std::vector<Vec2> s{c - half, c + half};
  if (reverse) std::reverse(s.begin(), s.end());
  return s;
}

SolverStroke straightStroke(const Region& region, device::Random& rng) {
  static constexpr float kAngles[] = {-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60};
  static constexpr float kLengths[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f};
  // Positions on a 0.25 grid.
  Vec2 c = region.pick(rng);
  c = {std::round(c.x * 4) / 4, std::round(c.y * 4) / 4};
  return {"straight",
          {segment(c, kAngles[rng.rangeInt(0, 11)], kLengths[rng.rangeInt(0, 8)], rng.rangeInt(0, 2) == 1)}};
}

SolverStroke vStroke(const Region& region, device::Random& rng) {
  // A cup or a roof: two arms from a corner, both rising or both falling.
  const Vec2 corner = region.pick(rng);
  const float up = rng.rangeInt(0, 2) ? 1.0f : -1.0f;
  const float a = rng.range(20, 70) * 3.14159265f / 180, b = rng.range(20, 70) * 3.14159265f / 180;
  const float la = rng.range(0.8f, 2.0f), lb = rng.range(0.8f, 2.0f);
  return {"v",
          {{corner + Vec2{-std::cos(a) * la, up * std::sin(a) * la}, corner,
            corner + Vec2{std::cos(b) * lb, up * std::sin(b) * lb}}}};
}

SolverStroke lStroke(const Region& region, device::Random& rng) {
  // An upright and a floor (or a roof) from its foot, to either side.
  const Vec2 corner = region.pick(rng);
  const float side = rng.rangeInt(0, 2) ? 1.0f : -1.0f, up = rng.rangeInt(0, 2) ? 1.0f : -1.0f;
  const float tall = rng.range(0.6f, 2.0f), wide = rng.range(0.8f, 2.5f);
  return {"l", {{corner + Vec2{0, up * tall}, corner, corner + Vec2{side * wide, 0}}}};
}

SolverStroke twoStroke(const Region& region, device::Random& rng) {
  SolverStroke a = straightStroke(region, rng), b = straightStroke(region, rng);
  return {"two", {a.lines[0], b.lines[0]}};
}

// The glass's rim above its position, and the half width of its mouth, in world units.
constexpr float kGlassRim = 1.44f, kGlassMouth = 0.5f;

// Where a ramp that carries the water from the tap to the glass begins and ends.
struct CarryEnds {
  Vec2 high, low;
  float toGlass;  // +1 when the glass stands right of the tap
  float streamX;  // where the tap's stream comes down
};

CarryEnds carryEnds(const LevelData& level, device::Random& rng) {
  const Vec2 tap{level.tap.pos.x, level.tap.pos.y}, glass{level.glassPos.x, level.glassPos.y};
  const float toGlass = glass.x >= tap.x ? 1.0f : -1.0f;
  const float pour = level.tap.dir == static_cast<int>(DirectionOfTap::Right)  ? 0.6f
                     : level.tap.dir == static_cast<int>(DirectionOfTap::Left) ? -0.6f
                                                                                : 0.0f;
  // The high end starts a little behind the stream, so the water lands on the ramp.
  const Vec2 high{tap.x + pour - toGlass * rng.range(0.1f, 0.7f), tap.y - rng.range(0.5f, 1.3f)};
  const Vec2 low{glass.x - toGlass * rng.range(0.0f, kGlassMouth + 0.4f), glass.y + kGlassRim + rng.range(0.3f, 1.2f)};
  return {high, low, toGlass, tap.x + pour};
}

SolverStroke carryStroke(const LevelData& level, device::Random& rng) {
  // What a player draws first: one long ramp from under the tap's stream down to above the glass,
  // straight or bent once, sometimes with a short upturned lip at the low end to stop the water
  // running past the mouth.
  const CarryEnds ends = carryEnds(level, rng);
  const Vec2 high = ends.high, low = ends.low;
  const float toGlass = ends.toGlass;
  std::vector<Vec2> line{high};
  if (rng.rangeInt(0, 2) == 1) {
    // One bend: the middle pushed off the straight way, up or down.
    const Vec2 mid = (high + low) * 0.5f, d = low - high;
    const float len = std::sqrt(d.x * d.x + d.y * d.y), off = rng.range(-0.6f, 0.6f);
    if (len > 0) line.push_back(mid + Vec2{-d.y / len * off, d.x / len * off});
  }
  line.push_back(low);
  if (rng.rangeInt(0, 4) == 0) line.push_back(low + Vec2{toGlass * 0.25f, 0.35f});
  return {"carry", {line}};
}

SolverStroke detourStroke(const LevelData& level, device::Random& rng) {
  // Two ramps that take the water the long way round: the first from under the stream down to a
  // turning point anywhere across the level, the second from where the water falls off the first
  // down to above the glass, reaching its mouth from the turn's side. Where something stands
  // between the tap and the glass, this is what a player draws.
  const CarryEnds ends = carryEnds(level, rng);
  const Vec2 glass{level.glassPos.x, level.glassPos.y};
  const float streamX = ends.streamX;
  // The turn lies between the stream's height and the glass's, so both ramps run downhill.
  const float top = ends.high.y - 0.4f, bottom = ends.low.y + 0.8f, height = rng.range(0, 1);
  const float turnY = top > bottom ? bottom + height * (top - bottom) : (top + bottom) / 2;
  const Vec2 turn{rng.range(-kViewHalfWidth + 0.3f, kViewHalfWidth - 0.3f), turnY};
  // The first ramp starts a little behind the stream on the side away from the turn, as the carry
  // does towards the glass, so the water lands on it whichever way it runs.
  const float along = turn.x >= streamX ? 1.0f : -1.0f;
  const float behind = std::fabs(streamX - ends.high.x);
  const Vec2 high{streamX - along * behind, ends.high.y};
  const Vec2 second{turn.x + along * rng.range(0.1f, 0.4f), turn.y - rng.range(0.3f, 0.7f)};
  const float arrive = glass.x >= second.x ? 1.0f : -1.0f;
  const Vec2 low{glass.x - arrive * std::fabs(glass.x - ends.low.x), ends.low.y};
  return {"detour", {{high, turn}, {second, low}}};
}

SolverStroke jitteredHint(const std::vector<Vec2>& hint, device::Random& rng) {
  const Vec2 shift{rng.range(-0.4f, 0.4f), rng.range(-0.4f, 0.4f)};
  std::vector<Vec2> line = turnLine(hint, rng.range(-8, 8));
  for (Vec2& p : line) p = p + shift;
  return {"hint", {line}};
}

// "family 23 deg: x y x y ... | x y ...": a stroke's family, the glass's tilt and its lines' points.
std::string describeStroke(const SolverStroke& stroke, float tiltDegrees) {
  char head[64];
  std::snprintf(head, sizeof head, "%s %.0f deg:", stroke.family.c_str(), static_cast<double>(tiltDegrees));
  std::string text = head;
  for (std::size_t i = 0; i < stroke.lines.size(); ++i) {
    if (i > 0) text += " |";
    for (Vec2 p : stroke.lines[i]) {
      char pt[40];
      std::snprintf(pt, sizeof pt, " %.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y));
      text += pt;
    }
  }
  return text;
}

// A fresh game of `level` played with `stroke`.
PlayResult playStroke(const std::string& text, int level, const std::vector<std::vector<Vec2>>& lines,
                      std::uint64_t seed, float maxSeconds) {
  LevelSession session({.level = level, .database = text, .seed = seed});
  if (!session.ok()) {
    PlayResult r;
    r.outcome = "error";
    return r;
  }
  StrokePlayerDef play;
  play.maxSeconds = maxSeconds;
  StrokePlayer player(session.runner(), play);
  for (const auto& line : lines)
    if (!player.draw(line)) break;
  return player.runToOutcome();
}

}  // namespace

std::vector<SolverStroke> solverStrokes(const std::string& databaseText, int level, std::uint64_t seed,
                                        std::size_t count) {
  std::vector<SolverStroke> out;
  auto db = parseLevelDatabase(databaseText);
  const LevelData* record = db ? findLevel(*db, level) : nullptr;
  if (!record) return out;
  const Region region = regionOf(*record);
  const std::vector<Vec2> hint = toVec2(record->levelHint);
  device::Random rng(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(level));
  out.reserve(count);
  while (out.size() < count) {
    // Three tenths straight segments, three twentieths long ramps from the tap to the glass,
    // three twentieths moved hints, a tenth two ramps the long way round, the rest shapes and pairs.
    const int pick = rng.rangeInt(0, 20);
    if (pick < 6)
      out.push_back(straightStroke(region, rng));
    else if (pick < 8)
      out.push_back(detourStroke(*record, rng));
    else if (pick < 10)
      out.push_back(vStroke(region, rng));
    else if (pick < 12)
      out.push_back(lStroke(region, rng));
    else if (pick < 14)
      out.push_back(twoStroke(region, rng));
    else if (pick < 17)
      out.push_back(carryStroke(*record, rng));
    else if (!hint.empty())
      out.push_back(jitteredHint(hint, rng));
    else
      out.push_back(straightStroke(region, rng));
  }
  return out;
}

SolveRow solveLevel(const std::string& databaseText, int level, const SolveDef& def) {
  SolveRow row;
  row.level = level;
  auto db = parseLevelDatabase(databaseText);
  const LevelData* record = db ? findLevel(*db, level) : nullptr;
  if (!record) {
    row.error = db ? "there is no level " + std::to_string(level) : "the database does not parse";
    return row;
  }
  const std::vector<Vec2> hint = toVec2(record->levelHint);

  // Which strokes can be drawn at all, and which hint variants are not blocked, from one started
  // game (the engine is gone before the plays begin).
  std::vector<SolverStroke> strokes = solverStrokes(databaseText, level, def.seed, 4000);
  std::vector<bool> drawable(strokes.size());
  std::vector<HintVariant> variants;
  {
    LevelProbe probe(databaseText, level);
    if (!probe.ok()) {
      row.error = "the level could not be loaded";
      return row;
    }
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      bool ok = true;
      for (const auto& line : strokes[i].lines) ok = ok && !line.empty() && inView(line[0]) && probe.pointFree(line[0]);
      drawable[i] = ok;
    }
    if (def.robustness) {
      std::vector<std::uint64_t> seeds;
      for (int s = 1; s <= kRobustSeeds; ++s) seeds.push_back(static_cast<std::uint64_t>(s));
      for (HintVariant& v : hintVariants(hint, kAllHintShifts, kShift, {-kTurnDegrees, kTurnDegrees}, seeds, def.seed))
        // A moved hint that runs into an object would be blocked for a player too: not a fair test.
        if (v.name.rfind("turn", 0) == 0 || v.name.rfind("seed", 0) == 0 || probe.lineFree(v.line))
          variants.push_back(std::move(v));
    }
  }

  float played = 0;
  std::map<std::string, std::pair<int, int>> byFamily;  // family -> (tried, won)
  for (std::size_t i = 0; i < strokes.size() && played < def.budget; ++i) {
    if (!drawable[i]) continue;
    PlayResult r = playStroke(databaseText, level, strokes[i].lines, def.seed, def.maxSeconds);
    played += std::max(r.gameSeconds, 1.0f);
    if (!r.strokeReleased) continue;
    ++row.tried;
    auto& [familyTried, familyWon] = byFamily[strokes[i].family];
    ++familyTried;
    if (r.outcome != "won") continue;
    ++familyWon;
    ++row.wins;
    const float used = 1 - r.ink;
    if (row.par < 0 || used < row.par) row.par = used;
    if (r.stars < 3) ++row.underThree;
    // The first few tipped wins are listed, so a designer can replay them (`play-level --stroke FILE`).
    if (r.maxGlassTilt > kTippedDegrees && ++row.tipped <= 3)
      row.tippedStrokes += (row.tippedStrokes.empty() ? "" : "; ") + describeStroke(strokes[i], r.maxGlassTilt);
  }
  for (const auto& [family, counts] : byFamily)
    row.families += (row.families.empty() ? "" : " ") + family + " " + std::to_string(counts.second) + "/" +
                    std::to_string(counts.first);

  for (const HintVariant& v : variants) {
    PlayResult r = playStroke(databaseText, level, {v.line}, v.seed, def.maxSeconds);
    ++row.robustTried;
    if (r.outcome == "won") {
      ++row.robustWins;
    } else {
      row.robustFailures += (row.robustFailures.empty() ? "" : " ") + v.name;
    }
  }
  return row;
}

std::vector<SolveRow> solveLevels(const std::string& databaseText, const SolveDef& def,
                                  const std::vector<int>& levels) {
  std::map<int, SolveRow> done;
  int finished = 0;
  runInChildren(
      levels, def.jobs, [&](int level) { return toJson(solveLevel(databaseText, level, def)); },
      [&](const ChildResult& r) {
        SolveRow row;
        if (auto parsed = r.ok ? fromJson<SolveRow>(r.line) : std::nullopt; parsed && parsed->level == r.job) {
          row = *parsed;
        } else {
          row.level = r.job;
          row.error = r.ok ? "the child's report does not read" : r.reason;
        }
        done[row.level] = row;
        ++finished;
        if (::isatty(2)) {
          // A progress bar on a terminal.
          constexpr int kWidth = 30;
          const int total = static_cast<int>(levels.size()), filled = finished * kWidth / std::max(1, total);
          std::fprintf(stderr, "\r[%s%s] %d/%d levels", std::string(filled, '#').c_str(),
                       std::string(kWidth - filled, '.').c_str(), finished, total);
          if (finished == total) std::fprintf(stderr, "\n");
        }
      });
  std::vector<SolveRow> rows;
  for (int level : levels)
    if (auto it = done.find(level); it != done.end()) rows.push_back(it->second);
  return rows;
}

std::string solveCsv(const std::vector<SolveRow>& rows) {
  std::string out =
      "level,tried,wins,win_share,par,under_three_share,tipped_wins,robust_wins,robust_tried,robust_failures,families,"
      "error\n";
  for (const SolveRow& r : rows) {
    char par[32] = "";
    if (r.par >= 0) std::snprintf(par, sizeof par, "%.4f", static_cast<double>(r.par));
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%.4f,%s,%.4f,%d,%d,%d,", r.level, r.tried, r.wins,
                  static_cast<double>(r.winShare()), par, static_cast<double>(r.underThreeShare()), r.tipped,
                  r.robustWins, r.robustTried);
    out += buf;
    out += r.robustFailures + "," + r.families + "," + r.error + "\n";
  }
  return out;
}

double difficultyRankCorrelation(const std::vector<SolveRow>& rows) {
  const std::size_t n = rows.size();
  if (n < 2) return 0;
  // Ranks with ties sharing their mean rank.
  auto ranks = [n](const std::vector<double>& v) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i;
      while (j + 1 < n && v[order[j + 1]] == v[order[i]]) ++j;
      for (std::size_t k = i; k <= j; ++k) r[order[k]] = (static_cast<double>(i + j) / 2) + 1;
      i = j + 1;
    }
    return r;
  };
  std::vector<double> level(n), share(n);
  for (std::size_t i = 0; i < n; ++i) {
    level[i] = rows[i].level;
    share[i] = rows[i].winShare();
  }
  const std::vector<double> a = ranks(level), b = ranks(share);
  const double ma = std::accumulate(a.begin(), a.end(), 0.0) / n, mb = std::accumulate(b.begin(), b.end(), 0.0) / n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

Texture solveChart(const std::vector<SolveRow>& rows) {
  if (rows.empty()) return {};
  const std::uint8_t ground[4] = {250, 250, 252, 255}, axis[4] = {60, 64, 72, 255}, grid[4] = {222, 226, 232, 255},
                     bar[4] = {66, 133, 214, 255}, dot[4] = {220, 70, 50, 255}, text[4] = {60, 64, 72, 255};
  const int barW = 10, gap = 2, left = 60, right = 20, top = 20, bottom = 50, plotH = 400;
  const int width = left + right + static_cast<int>(rows.size()) * (barW + gap);
  PixelCanvas c(width, top + plotH + bottom, ground);
  // Both series share the axis: 0 at the bottom, 1 (every stroke wins / all the ink) at the top;
  // grid lines every tenth.
  for (int t = 0; t <= 10; ++t) {
    const int y = top + plotH - plotH * t / 10;
    c.fill(left, y, width - left - right, 1, t == 0 ? axis : grid);
    if (t % 5 == 0) c.digits(t * 10, left - 8 - PixelCanvas::digitsWidth(t * 10, 2), y - 5, text, 2);
  }
  c.fill(left - 1, top, 1, plotH, axis);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SolveRow& r = rows[i];
    const int x = left + gap + static_cast<int>(i) * (barW + gap);
    const int h = static_cast<int>(std::lround(r.winShare() * plotH));
    c.fill(x, top + plotH - h, barW, h, bar);
    if (r.par >= 0) {
      const int y = top + plotH - static_cast<int>(std::lround(r.par * plotH));
      c.fill(x + barW / 2 - 3, y - 3, 7, 7, dot);
    }
    if (r.level == 1 || r.level % 10 == 0)
      c.digits(r.level, x + barW / 2 - PixelCanvas::digitsWidth(r.level, 2) / 2, top + plotH + 8, text, 2);
  }
  return c.texture();
}

}  // namespace brim

// ---------------------------------------------------------------------------------------------
// The command

namespace brim {

namespace {

constexpr const char* kSolveUsage =
    "usage: brimlet solve-levels [FILE] [--levels A-B] [--jobs N] [--budget S] [--seed S] [--out DIR]\n";

struct SolveOptions {
  SolveDef def;
  std::string file;
  std::string levels;
  std::string out = ".";
  int seed = 1;
};

int solve(SolveOptions& o) {
  o.def.seed = static_cast<std::uint64_t>(o.seed);
  std::optional<std::string> text =
      o.file.empty() ? files::loadTextResource(kLevelDatabaseResource) : files::readText(o.file);
  const std::string source = o.file.empty() ? std::string("the built-in level database") : o.file;
  auto db = text ? parseLevelDatabase(*text) : std::nullopt;
  if (!db || db->levelInfo.empty()) {
    std::fprintf(stderr, "solve-levels: %s is not a usable level database\n", source.c_str());
    return cli::kUsageError;
  }
  const int count = static_cast<int>(db->levelInfo.size());
  int first = 1, last = count;
  if (!o.levels.empty() && !cli::parseLevelRange(o.levels, count, first, last)) {
    std::fprintf(stderr, "solve-levels: --levels must be N or A-B within 1-%d\n%s", count, kSolveUsage);
    return cli::kUsageError;
  }
  std::vector<int> levels;
  for (int l = first; l <= last; ++l) levels.push_back(l);

  std::vector<SolveRow> rows = solveLevels(*text, o.def, levels);
  std::printf("%5s  %6s  %5s  %7s  %5s  %7s  %6s  %s\n", "level", "tried", "wins", "share", "par", "<3 star",
              "tipped", "hint robustness");
  for (const SolveRow& r : rows) {
    char par[16] = "-";
    if (r.par >= 0) std::snprintf(par, sizeof par, "%4.0f%%", static_cast<double>(r.par) * 100);
    std::printf("%5d  %6d  %5d  %6.1f%%  %5s  %6.0f%%  %6d  %d/%d%s%s%s\n", r.level, r.tried, r.wins,
                static_cast<double>(r.winShare()) * 100, par, static_cast<double>(r.underThreeShare()) * 100, r.tipped,
                r.robustWins, r.robustTried, r.robustFailures.empty() ? "" : " (lost: ", r.robustFailures.c_str(),
                r.robustFailures.empty() ? "" : ")");
    if (!r.families.empty()) std::printf("       wins/tried: %s\n", r.families.c_str());
    if (!r.tippedStrokes.empty()) std::printf("       tipped: %s\n", r.tippedStrokes.c_str());
    if (!r.error.empty()) std::printf("       error: %s\n", r.error.c_str());
  }
  std::printf("rank correlation of the win share with the level number: %+.2f\n", difficultyRankCorrelation(rows));

  const std::filesystem::path dir = o.out;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!files::writeText(dir / "solve.csv", solveCsv(rows)) || !solveChart(rows).savePng(dir / "solve.png")) {
    std::fprintf(stderr, "solve-levels: cannot write the report into %s\n", dir.string().c_str());
    return 1;
  }
  std::printf("wrote %s and %s\n", (dir / "solve.csv").string().c_str(), (dir / "solve.png").string().c_str());
  for (const SolveRow& r : rows)
    if (!r.error.empty()) return 1;
  return 0;
}

}  // namespace

cli::Command solveLevelsCommand() {
  return {"solve-levels", "[FILE] [--levels A-B] [--jobs N] [--budget S] [--out DIR]: how hard each level is",
          kSolveUsage, [](CLI::App& app) -> cli::Action {
            auto o = std::make_shared<SolveOptions>();
            app.add_option("file", o->file, "a level database file (default: the built-in one)");
            app.add_option("--levels", o->levels, "the levels to solve, N or A-B (default: all)");
            cli::addInt(app, "--jobs", o->def.jobs, 1, 1000000, "levels solved at once, each in its own process");
            cli::addFloat(app, "--budget", o->def.budget, -1, 1e6f,
                          "game seconds of play per level for the stroke families (default 600)");
            cli::addInt(app, "--seed", o->seed, 0, 1000000, "the seed of the strokes and the games");
            app.add_option("--out", o->out, "the folder for solve.csv and solve.png (default: here)");
            return [o] { return solve(*o); };
          }};
}

int runSolveLevelsCommand(const std::vector<std::string>& args) { return cli::runCommand(solveLevelsCommand(), args); }

}  // namespace brim
