/*
 * Runs the whole game headless up to a requested moment and saves that frame as a PNG. The command
 * first checks its arguments and turns them into a Request, answering bad input with status 2
 * before an engine exists. Then take starts the game, waits for the main menu, loads the wanted
 * scene, applies the optional steps and writes the picture. It returns an error text, empty on
 * success, which the command turns into status 1. Order matters in take: stars are stored before
 * the game starts, and the database is replaced before a level is chosen.
 */
#include "tools/screenshot.h"

#include <charconv>
#include <iostream>
#include <optional>

#include "app/game_scenes.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "play/glass.h"
#include "progress/button_manager.h"
#include "state/keys.h"
#include "progress/scenes.h"
#include "tools/headless.h"
#include "tools/cli.h"
#include "tools/stroke_player.h"

namespace brim {
namespace {

constexpr const char* kUsage =
    "usage: brimlet screenshot SCENE FILE [--stars DIGITS] [--settings] [--won] [--lid] [--lost] [--db FILE]\n"
    "  Runs the game headless and saves one frame of SCENE as a PNG. SCENE is a scene name\n"
    "  (Start, MainMenu, LevelMenu, RewardPanel) or level:N. --stars sets the star string first,\n"
    "  --settings opens the main menu's settings panel, --won plays level N by its hint line and\n"
    "  shows the level-complete panel, --lid takes the frame a second after that win (the lid\n"
    "  closed), --lost lets the water run away and takes the restart cue, --db plays the levels\n"
    "  of a level database file.\n";

// Seconds a scene runs before its frame is taken (scroll positions and spinners settle).
constexpr float kSettleSeconds = 1;

// The optional fields tell "not given" from an empty value. The database field holds the text of
// the file, not its path.
struct Request {
  std::string scene;
  int level = 0;  // > 0 for level:N
  std::string file;
  std::optional<std::string> stars;
  std::optional<std::string> database;
  bool settingsPanel = false;
  bool won = false;
  bool lid = false;
  bool lost = false;
};

// Gives 12 for "level:12", and nothing for a plain scene name as well as for "level:", "level:0",
// "level:3x" or a number too large for int. The caller has to tell a bad number from a scene name
// by the prefix.
std::optional<int> parseLevel(const std::string& scene) {
  const std::string prefix = "level:";
  if (scene.rfind(prefix, 0) != 0) return std::nullopt;
  const char* b = scene.data() + prefix.size();
  const char* e = scene.data() + scene.size();
  int n = 0;
  auto [end, ec] = std::from_chars(b, e, n);
  if (ec != std::errc{} || end != e || n < 1) return std::nullopt;
  return n;
}

// True for an empty string, so an empty star string can be set on purpose.
bool isDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Runs the game to the requested frame and saves it; an error text on failure.
std::string take(const Request& r) {
  // Declared before the engine so that it is destroyed after it: the engine runs inside these
  // folders.
  PrivateGameFolders folders("brimlet-shot");
  if (!folders.ok()) return "cannot create a private data folder";
  // A fixed seed, so that the random generator starts the same way on every run.
  device::seedRandom(1);
  // Written before startGame, so the game finds the values in the store from its first frame. The
  // highest unlocked level is the number of digits: "321" unlocks up to level 3.
  if (r.stars) {
    prefs().setString(keys::StarCountFB, *r.stars);
    prefs().setInt(keys::HighestUnlockLevel, static_cast<int>(r.stars->size()));
  }

  Engine engine;
  app::installPlatform(engine, headlessPlatform(true));
  Runner runner(engine, 1.0f / 60);
  registerGameScenes(engine);
  startGame(engine);

  // The splash leads to the main menu, as it does for a player.
  if (r.scene != scenes::kStart &&
      !runner.until([&] { return engine.activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 2))
    return "the start scene did not open the main menu";
  DataHandler* data = DataHandler::Data;
  if (!data) return "the data holder did not start";
  // GetLevels parses the replaced text, so the range check below uses this database's maxLevel and
  // not the built-in one's.
  if (r.database) {
    data->jsonStr = *r.database;
    data->GetLevels();
  }

  if (r.level > 0) {
    if (r.level > data->maxLevel)
      return "there is no level " + std::to_string(r.level) + " (the database has " +
             std::to_string(data->maxLevel) + ")";
    // Set before the scene is loaded, because the scene is built for the current level.
    data->currentLevel = r.level;
    // The picture is of the level, not of the interstitial its ad cadence may open at the start.
    data->previousAdLevel = r.level;
    engine.loadScene(scenes::kLevelIndex);
  } else if (r.scene != scenes::kStart && r.scene != scenes::kMainMenu) {
    // The start scene and the main menu need no load, since the game has already come to them by
    // itself.
    if (!engine.loadScene(r.scene)) return "there is no scene named " + r.scene;
  }
  // At 60 frames a second this is 60 frames, run for whichever scene is now active.
  runner.seconds(kSettleSeconds);

  if (r.settingsPanel)
    if (auto* bm = engine.findComponent<ButtonManager>()) bm->Settings();
  // Plays through to the outcome. The hint line comes from the data holder's text, so with --db it
  // is the line of that file's level.
  if (r.won) {
    StrokePlayer player(runner);
    PlayResult result = player.play(levelHintPoints(data->jsonStr, r.level));
    if (result.outcome != "won")
      return "level " + std::to_string(r.level) + " was not won by its hint line: " + result.json();
  }
  if (r.lid) {
    // A second after the win: the lid has closed, the level-complete panel is still to come.
    StrokePlayer player(runner);
    // Uses draw and not play, because play would run on to the outcome, past the moment this
    // picture is for.
    if (!player.draw(levelHintPoints(data->jsonStr, r.level)))
      return "level " + std::to_string(r.level) + "'s hint line could not be drawn";
    // Waits up to 30 game seconds for the win. The instance is tested first on every check, since
    // it may be null.
    if (!runner.until([] { return GlassFill::instance && GlassFill::instance->hasLevelWon; }, 30))
      return "level " + std::to_string(r.level) + " was not won by its hint line";
    runner.seconds(1);
  }
  if (r.lost) {
    // A short stroke in the bottom corner only opens the tap; the frame shows the restart cue.
    StrokePlayer player(runner);
    player.draw({{-2.5f, -4.6f}, {-2.0f, -4.6f}});
    // The cue is inactive until the water is lost, so an ordinary search for active entities might
    // miss it; the wait then watches for it to become active.
    Entity* cue = engine.findIncludingInactive("RestartCue");
    if (!cue || !runner.until([cue] { return cue->activeSelf(); }, 30))
      return "level " + std::to_string(r.level) + " showed no restart cue";
    // About 18 frames more, so the picture is not of the very first frame in which the cue is
    // active.
    runner.seconds(0.3f);
  }
  // After the settings panel is opened no other frame has run, so these two give it the chance to
  // update before the picture is drawn.
  runner.frames(2);
  renderer().renderNow();
  if (!renderer().saveScreenshot(r.file)) return "the screenshot could not be saved to " + r.file;
  return {};
}

}  // namespace

namespace {

struct ScreenshotOptions {
  Request r;
  std::string scene, file, stars, dbFile;  // `stars` read through r.stars (an empty string is a value)
};

// All the argument checks come before take, so a bad request costs no engine start and leaves no
// file behind.
int screenshot(ScreenshotOptions& o) {
  Request& r = o.r;
  if (!o.dbFile.empty()) {
    auto text = files::readText(o.dbFile);
    std::string why;
    // The text is parsed here only to check it; the data holder parses it again once the game is
    // running. The reason stays empty when the file could not be read at all.
    if (!text || !parseUsableLevelDatabase(*text, &why)) {
      std::cerr << "screenshot: " << o.dbFile << " is not a readable, playable level database"
                << (why.empty() ? "" : ": ") << why << "\n";
      return 2;
    }
    r.database = std::move(*text);
  }
  // A required argument can still be an empty string, which names no file to write.
  if (o.file.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::vector<std::string> positional = {o.scene, o.file};
  r.scene = positional[0];
  r.file = positional[1];
  if (auto level = parseLevel(r.scene)) {
    r.level = *level;
  } else if (r.scene.rfind("level:", 0) == 0) {
    // Without this case "level:0" would go on as a scene name and be reported as an unknown scene.
    std::cerr << "screenshot: '" << r.scene << "' needs a level number of 1 or more\n";
    return 2;
  }
  // These three play a level, and a level of 0 means that the scene is not one.
  if ((r.won || r.lid || r.lost) && r.level == 0) {
    std::cerr << "screenshot: --won, --lid and --lost need a level:N scene\n";
    return 2;
  }
  if (r.settingsPanel && r.scene != scenes::kMainMenu) {
    std::cerr << "screenshot: --settings needs the MainMenu scene\n";
    return 2;
  }
  // Must come before take, which creates an engine of its own.
  if (Engine::exists()) {
    std::cerr << "screenshot: an engine is already running in this process\n";
    return 1;
  }

  log::setStderr(false);  // the command reports in its own words
  std::string error = take(r);
  // take hands its failures back as text, so this one line turns the log on again for success and
  // failure alike.
  log::setStderr(true);
  if (!error.empty()) {
    std::cerr << "screenshot: " << error << "\n";
    return 1;
  }
  // Only the path goes to stdout, and only after the file was saved, so a script can read it from
  // there.
  std::cout << r.file << "\n";
  return 0;
}

}  // namespace

cli::Command screenshotCommand() {
  return {"screenshot", "SCENE FILE: a picture of a scene (a name, or level:N), headless", kUsage,
          [](CLI::App& app) -> cli::Action {
            // Kept alive by the callbacks and the returned action, which run after this function
            // has ended.
            auto o = std::make_shared<ScreenshotOptions>();
            app.add_option("scene", o->scene, "a scene name, or level:N")->type_name("SCENE")->required();
            app.add_option("file", o->file, "the PNG to write")->type_name("FILE")->required();
            app.add_option("--stars", o->stars, "the star string to set first")
                ->check(CLI::Validator(
                    [](std::string& v) { return isDigits(v) ? std::string() : "'" + v + "' is not a string of digits"; },
                    "DIGITS", ""))
                ->each([o](const std::string& v) { o->r.stars = v; });
            // The flags write straight into the Request, while the scene, the file and the
            // database path are checked by screenshot before they are copied or loaded into it.
            app.add_flag("--settings", o->r.settingsPanel, "opens the main menu's settings panel");
            app.add_flag("--won", o->r.won, "plays level N by its hint line and shows the level-complete panel");
            app.add_flag("--lid", o->r.lid, "plays level N by its hint line; the frame a second after the win");
            app.add_flag("--lost", o->r.lost, "lets level N's water run away; the frame shows the restart cue");
            app.add_option("--db", o->dbFile, "plays the levels of this level database file")->type_name("FILE");
            return [o] { return screenshot(*o); };
          }};
}

int runScreenshotCommand(const std::vector<std::string>& args) { return cli::runCommand(screenshotCommand(), args); }

}  // namespace brim
