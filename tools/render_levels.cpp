/*
 * Plays levels in headless sessions and joins the captured frames into one PNG, either one start
 * picture for each level or a strip of one level being played. Both paths end in a list of
 * textures with a list of number labels, which composeSheet lays out in a grid. Each level gets a
 * session of its own, which is gone before the next one starts, because only one engine may exist
 * in the process. The database is parsed and checked before any session starts, and the stderr log
 * is off only while sessions run.
 */
#include "tools/render_levels.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render.h"
#include "play/game_manager.h"
#include "tools/pixel_canvas.h"
#include "tools/play_level.h"
#include "tools/cli.h"
#include "tools/stroke_player.h"

namespace brim {

namespace {

// Also the margin around the whole sheet, so a row of N pictures has N + 1 gaps.
constexpr int kGap = 6;               // pixels between pictures
const std::uint8_t kBackground[4] = {40, 44, 56, 255};

// Works on the live scene without running a frame. A hint whose entity is gone is skipped, and a
// scene without a GameManager is left as it is.
void showHints(Engine& engine) {
  if (auto* gm = engine.findComponent<GameManager>())
    for (const Ref<Entity>& h : gm->Hint)
      if (Entity* e = h.get()) e->setActive(true);
}

// Draws the current state without stepping the runner, so taking a picture does not change the
// course of the play.
Texture frameNow() {
  renderer().renderNow();
  return renderer().capture();
}

// The whole string must be a number: "12x" fails because the parse stops before the end. A failed
// call may still have written to out.
bool parseInt(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc{} && end == s.data() + s.size();
}

// "A-B" or "N".
bool parseRange(const std::string& s, int& first, int& last) {
  std::size_t dash = s.find('-');
  // The assignment inside the condition makes a lone "5" the range 5 to 5, while "0" is refused.
  if (dash == std::string::npos) return parseInt(s, first) && (last = first) >= 1;
  // "3-7" gives 3 and 7, and "7-3" is refused. A leading minus leaves the first half empty, so
  // "-5" fails in parseInt.
  return parseInt(s.substr(0, dash), first) && parseInt(s.substr(dash + 1), last) && first >= 1 && last >= first;
}

// The film strip of one level: its start with the hint, then every `every` seconds from the lift.
std::vector<Texture> filmLevel(const std::string& databaseText, int level, const std::optional<std::vector<Vec2>>& stroke,
                               float every, int frames, int shrink) {
  std::vector<Texture> out;
  LevelSession session({.level = level, .database = databaseText, .render = true});
  // The strip stays empty when the session fails; composeSheet then returns no sheet and the
  // command ends with status 1.
  if (!session.ok()) {
    std::fprintf(stderr, "render-levels: %s\n", session.error().c_str());
    return out;
  }
  // The first picture before the first frame, where the hint is still shown: an extra frame here
  // would shift the lift against the level's moving parts and play a different game than the
  // verifier's.
  out.push_back(shrinkTexture(frameNow(), shrink));
  StrokePlayer player(session.runner());
  // The second picture is the moment of the lift, from which the later ones are timed.
  player.draw(stroke ? *stroke : session.hint());
  out.push_back(shrinkTexture(frameNow(), shrink));
  // Rounded to whole frames: 0.75 s at 60 frames a second gives 45. The minimum of 1 keeps an
  // interval of 0 from taking the same picture again and again.
  const int perPicture = std::max(1, static_cast<int>(every / session.runner().frameSeconds() + 0.5f));
  // A restart replaces the scene, so it ends the strip early, and both inner checks keep the
  // reloaded level out of it. The strip can therefore hold fewer pictures than asked for.
  while (static_cast<int>(out.size()) < frames && !player.restarted()) {
    for (int i = 0; i < perPicture && !player.restarted(); ++i) session.runner().frame();
    if (!player.restarted()) out.push_back(shrinkTexture(frameNow(), shrink));
  }
  // Played on past the last picture, so that the JSON line tells how the level ended even when the
  // strip stops before that.
  PlayResult r = player.runToOutcome();
  std::printf("%s\n", r.json().c_str());
  return out;
}

}  // namespace

// Averages each block of factor x factor pixels, channel by channel. Pixels beyond the last whole
// block are dropped: a width of 100 shrunk by 3 gives 33, and the last column goes unused. An
// invalid texture or a factor of 1 or less comes back unchanged.
Texture shrinkTexture(const Texture& t, int factor) {
  if (!t.valid() || factor <= 1) return t;
  const int w = t.width() / factor, h = t.height() / factor;
  // A factor larger than a side leaves no whole block to average.
  if (w <= 0 || h <= 0) return {};
  const auto& src = t.pixels();
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(w) * h * 4);
  const int n = factor * factor;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += src[((static_cast<std::size_t>(y) * factor + dy) * t.width() + x * factor + dx) * 4 + c];
        // Adding half the count rounds to the nearest value: with factor 2, a sum of 10 gives (10
        // + 2) / 4 = 3, where plain division would give 2.
        dst[(static_cast<std::size_t>(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum + n / 2) / n);
      }
  return Texture::fromPixels(w, h, std::move(dst));
}

// Every cell has the size of the widest and the tallest picture, so pictures of mixed sizes still
// line up. Without pictures or columns the result is an empty texture.
Texture composeSheet(const std::vector<Texture>& pictures, const std::vector<int>& labels, int columns) {
  if (pictures.empty() || columns < 1) return {};
  int cellW = 0, cellH = 0;
  for (const Texture& t : pictures) {
    cellW = std::max(cellW, t.width());
    cellH = std::max(cellH, t.height());
  }
  // Fewer pictures than columns make a narrower sheet instead of blank cells at the right.
  const int cols = std::min(columns, static_cast<int>(pictures.size()));
  // Rounds up, so 23 pictures in 10 columns take 3 rows.
  const int rows = (static_cast<int>(pictures.size()) + cols - 1) / cols;
  PixelCanvas sheet(cols * cellW + (cols + 1) * kGap, rows * cellH + (rows + 1) * kGap, kBackground);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // With cells 180 wide and 10 columns, picture 12 is in column 2 at x = 6 + 2 * 186 = 378.
    const int x = kGap + static_cast<int>(i % cols) * (cellW + kGap);
    const int y = kGap + static_cast<int>(i / cols) * (cellH + kGap);
    // A picture that could not be made leaves its cell in the background colour but is still
    // numbered, so the others keep their places.
    if (pictures[i].valid()) sheet.blit(pictures[i], x, y);
    if (i < labels.size()) sheet.label(labels[i], x, y);
  }
  return Texture::fromPixels(sheet.w, sheet.h, std::move(sheet.px));
}

Texture renderLevelStart(const std::string& databaseText, int level) {
  LevelSession session({.level = level, .database = databaseText, .render = true});
  if (!session.ok()) return {};
  session.runner().frame();  // the level has started: the play controller hid the hints
  // Must follow the frame above, which hides the hints, and no further frame may run before the
  // capture.
  showHints(session.engine());
  return frameNow();
}

namespace {

constexpr const char* kRenderUsage =
    "usage: brimlet render-levels --out FILE [--db FILE] [--levels A-B] [--columns N] [--shrink K]\n"
    "       brimlet render-levels --out FILE --film N [--db FILE] [--stroke hint|FILE] [--every S] [--frames F]\n";

// A film of 0 means the contact sheet, and a last of 0 means up to the end of the database.
// shrinkGiven tells a typed "--shrink 3" from the default 3, because a film strip has another
// default.
struct RenderOptions {
  std::string out, dbFile, strokeFile = "hint";
  ContactSheetDef sheet;
  int first = 1, last = 0, film = 0, frames = 12;
  float every = 0.75f;
  bool shrinkGiven = false;
};

int renderCommand(RenderOptions& o) {
  const std::string& out = o.out;
  const std::string& dbFile = o.dbFile;
  const std::string& strokeFile = o.strokeFile;
  ContactSheetDef& sheet = o.sheet;
  int first = o.first, last = o.last, film = o.film, frames = o.frames;
  float every = o.every;
  bool shrinkGiven = o.shrinkGiven;
  auto text = dbFile.empty() ? files::loadTextResource(kLevelDatabaseResource) : files::readText(dbFile);
  std::string why;
  auto db = text ? parseUsableLevelDatabase(*text, &why) : std::nullopt;
  if (!db) {
    std::fprintf(stderr, "render-levels: %s is not a playable level database%s%s\n",
                 dbFile.empty() ? "the built-in database" : dbFile.c_str(), why.empty() ? "" : ": ", why.c_str());
    return 2;
  }
  const int count = static_cast<int>(db->levelInfo.size());
  std::optional<std::vector<Vec2>> stroke;
  if (strokeFile != "hint") {
    auto strokeText = files::readText(strokeFile);
    // parseStroke also refuses a file with more than one stroke, since the film draws a single
    // line.
    stroke = strokeText ? parseStroke(*strokeText, &why) : std::nullopt;
    if (!stroke) {
      std::fprintf(stderr, "render-levels: %s is not a stroke file\n", strokeFile.c_str());
      return 2;
    }
  }

  std::vector<Texture> pictures;
  std::vector<int> labels;
  log::setStderr(false);
  if (film > 0) {
    // Checked here because the option parser does not know how many levels the database has.
    if (film > count) {
      log::setStderr(true);
      std::fprintf(stderr, "render-levels: there is no level %d (the database has %d)\n", film, count);
      return 2;
    }
    pictures = filmLevel(*text, film, stroke, every, frames, shrinkGiven ? sheet.shrink : 2);
    // Label 0 is the start and 1 the lift; label 3 at the default interval is 1.5 s after the
    // lift.
    for (std::size_t i = 0; i < pictures.size(); ++i) labels.push_back(static_cast<int>(i));
    // Pictures shrunk only by 2 are larger, so a row holds at most 6: the default 10 becomes 6,
    // while 4 stays 4.
    if (!shrinkGiven) sheet.columns = std::min<int>(sheet.columns, 6);
  } else {
    // A range may run past the end: 5-999 in a database of 100 levels draws 5 to 100.
    if (last == 0 || last > count) last = count;
    for (int n = first; n <= last; ++n) {
      pictures.push_back(shrinkTexture(renderLevelStart(*text, n), sheet.shrink));
      labels.push_back(n);
    }
  }
  log::setStderr(true);
  Texture png = composeSheet(pictures, labels, sheet.columns);
  if (!png.valid() || !png.savePng(out)) {
    std::fprintf(stderr, "render-levels: %s could not be written\n", out.c_str());
    return 1;
  }
  std::printf("wrote %zu pictures to %s\n", pictures.size(), out.c_str());
  return 0;
}

// A CLI11 validator accepts by returning an empty text. An empty database path means the built-in
// one in renderCommand, so a typed empty value is refused here instead of passing for the default.
CLI::Validator notEmpty() {
  return CLI::Validator([](std::string& v) { return v.empty() ? std::string("needs a value") : std::string(); }, "", "");
}

}  // namespace

cli::Command renderLevelsCommand() {
  return {"render-levels", "--out FILE: one PNG contact sheet of every level at its start", kRenderUsage,
          [](CLI::App& app) -> cli::Action {
            // Shared by the option callbacks and the returned action, which are used after this
            // function has returned.
            auto o = std::make_shared<RenderOptions>();
            app.add_option("--out", o->out, "the PNG to write")->type_name("FILE")->required()->check(notEmpty());
            app.add_option("--db", o->dbFile, "a level database file in place of the built-in one")->type_name("FILE")->check(notEmpty());
            app.add_option("--stroke", o->strokeFile, "with --film: \"hint\" or a stroke file")->type_name("hint|FILE")->check(notEmpty());
            app.add_option_function<std::string>(
                   "--levels", [o](const std::string& v) { parseRange(v, o->first, o->last); },
                   "the levels of the sheet, A-B or N")
                ->check(CLI::Validator(
                    [](std::string& v) {
                      // Scratch values: the check runs before the callback that stores the range,
                      // which is why that callback can ignore parseRange's result.
                      int a = 0, b = 0;
                      return parseRange(v, a, b) ? std::string() : "'" + v + "' is not a level range A-B or N";
                    },
                    "A-B", ""));
            cli::addInt(app, "--columns", o->sheet.columns, 1, 100, "pictures a row");
            // The callback runs only when the option is given, which is how shrinkGiven stays
            // false for the default.
            cli::addInt(app, "--shrink", o->sheet.shrink, 1, 16, "each picture shrunk K times")
                ->each([o](const std::string&) { o->shrinkGiven = true; });
            cli::addInt(app, "--film", o->film, 1, 1000000, "a film strip of level N instead of the sheet");
            cli::addFloat(app, "--every", o->every, 0, 60, "seconds between film pictures");
            cli::addInt(app, "--frames", o->frames, 1, 200, "film pictures");
            return [o] { return renderCommand(*o); };
          }};
}

int runRenderLevelsCommand(const std::vector<std::string>& args) {
  return cli::runCommand(renderLevelsCommand(), args);
}

}  // namespace brim
