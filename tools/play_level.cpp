#include "tools/play_level.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

#include "app/level_scene.h"
#include "app/level_templates.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/rate.h"
#include "platform/render.h"
#include "tools/cli.h"
#include "tools/stroke_player.h"

namespace brim {

namespace {

constexpr const char* kUsage =
    "usage: brimlet play-level N [--stroke hint|FILE] [--db FILE] [--seed S] [--seconds S] [--screenshot FILE]\n"
    "  Plays level N headless: draws the stroke (the level's hint line by default, or the world\n"
    "  points of FILE, one \"x y\" pair a line, a line holding only \"|\" between two strokes) at a\n"
    "  finger's pace, lifts after each stroke, runs until the outcome\n"
    "  and prints one JSON line. Exit status 0 when the level is won. --seconds stops the play\n"
    "  earlier (outcome \"timeout\"), so --screenshot shows the water in flight.\n";

}  // namespace

// ---------------------------------------------------------------------------------------------
// LevelSession

LevelSession::LevelSession(LevelSessionDef def) {
  if (Engine::exists()) {
    error_ = "an engine is already running in this process";
    return;
  }
  folders_.emplace("brimlet-play");
  if (!folders_->ok()) {
    error_ = "cannot create a private data folder";
    return;
  }
  if (def.storeInMemory) usePrefsInMemory();  // after the folders, whose store it replaces
  device::seedRandom(def.seed);

  engine_ = std::make_unique<Engine>();
  app::installPlatform(*engine_, headlessPlatform(def.render));
  runner_ = std::make_unique<Runner>(*engine_, 1.0f / 60);

  // The data holder starts (built-in database) before the level scene exists, as in the game.
  Entity* holder = engine_->create("DataHandler");
  auto* data = holder->add<DataHandler>();
  runner_->frame();
  if (def.database) {
    data->jsonStr = *def.database;
    data->GetLevels();
  }
  if (data->maxLevel <= 0) {
    error_ = "the level database holds no playable levels";
    return;
  }
  if (def.level < 1 || def.level > data->maxLevel) {
    error_ = "there is no level " + std::to_string(def.level) + " (the levels are 1 to " +
             std::to_string(data->maxLevel) + ")";
    return;
  }
  data->currentLevel = def.level;
  // From the data holder's parse of the text, which the level builder reads too.
  if (const AllLevelData* db = data->levelDatabase())
    if (const LevelData* record = findLevel(*db, def.level))
      for (const Vector2D& p : record->levelHint) hint_.push_back({p.x, p.y});

  registerLevelTemplates(*engine_);
  registerLevelScene(*engine_);
  // Nobody is there to answer the rate prompt of a milestone level: it is not shown, so that
  // its dialog does not take the stroke.
  setRatePresenter([](const RatePrompt&) {});
  if (!runner_->start(kLevelSceneBuildIndex)) error_ = "the level scene could not be loaded";
}

LevelSession::~LevelSession() {
  // The engine goes before the folders it ran in are put back.
  runner_.reset();
  engine_.reset();
  folders_.reset();
  setRatePresenter({});
}

const std::filesystem::path& LevelSession::dataFolder() const {
  static const std::filesystem::path none;
  return folders_ ? folders_->path() : none;
}

// ---------------------------------------------------------------------------------------------
// Stroke files

std::optional<std::vector<std::vector<Vec2>>> parseStrokes(const std::string& text, std::string* error) {
  std::vector<std::vector<Vec2>> lines(1);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line[first] == '|' && line.find_first_not_of(" \t\r", first + 1) == std::string::npos) {
      // The finger lifts here; the next points are a line of their own.
      if (!lines.back().empty()) lines.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    double x = 0, y = 0;
    std::string rest;
    // A coordinate beyond the float range (1e300) would turn into an infinity on the way in.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (!(fields >> x >> y) || (fields >> rest) || !(std::fabs(x) <= kMax) || !(std::fabs(y) <= kMax)) {
      if (error) *error = "line " + std::to_string(number) + " is not an \"x y\" pair of numbers in float range";
      return std::nullopt;
    }
    lines.back().push_back({static_cast<float>(x), static_cast<float>(y)});
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<std::vector<Vec2>> parseStroke(const std::string& text, std::string* error) {
  auto lines = parseStrokes(text, error);
  if (!lines) return std::nullopt;
  if (lines->size() > 1) {
    if (error) *error = "holds " + std::to_string(lines->size()) + " lines where one is expected";
    return std::nullopt;
  }
  return std::move(lines->front());
}

// ---------------------------------------------------------------------------------------------
// The command

namespace {

struct PlayLevelOptions {
  LevelSessionDef def;
  std::string stroke = "hint", dbFile, screenshot;
  long long seed = 1;  // LevelSessionDef's own default
  float seconds = 60;  // game seconds after the scene load before the play stops
};

int playLevel(PlayLevelOptions& o) {
  LevelSessionDef& def = o.def;
  const std::string& stroke = o.stroke;
  const std::string& dbFile = o.dbFile;
  const std::string& screenshot = o.screenshot;
  if (!dbFile.empty()) {
    files::ReadError readError;
    auto text = files::readText(dbFile, kMaxDatabaseBytes, &readError);
    std::string why;
    if (!text) {
      std::cerr << "play-level: cannot read the database file " << dbFile << ": " << readError.why << "\n";
      return 2;
    }
    if (!parseUsableLevelDatabase(*text, &why)) {
      std::cerr << "play-level: " << dbFile << " is not a playable level database: " << why << "\n";
      return 2;
    }
    def.database = std::move(*text);
  }
  std::optional<std::vector<std::vector<Vec2>>> lines;
  if (stroke != "hint") {
    files::ReadError readError;
    auto text = files::readText(stroke, std::size_t{1} << 20, &readError);
    if (!text) {
      std::cerr << "play-level: cannot read the stroke file " << stroke << ": " << readError.why << "\n";
      return 2;
    }
    std::string why;
    lines = parseStrokes(*text, &why);
    if (!lines) {
      std::cerr << "play-level: " << stroke << ": " << why << "\n";
      return 2;
    }
  }

  log::setStderr(false);  // the output is the JSON line; the game's log lines would mix into it
  PlayResult result;
  bool shotSaved = true;
  std::string error;
  {
    LevelSession session(def);
    if (!session.ok()) {
      error = session.error();
    } else {
      // The final frame is drawn once, at the end (or just before a restart replaces the scene):
      // the same picture as drawing every frame, without its cost.
      StrokePlayerDef playDef;
      playDef.maxSeconds = o.seconds;
      bool drawn = false;
      if (!screenshot.empty())
        playDef.beforeReload = [&] {
          renderer().renderNow();
          drawn = true;
        };
      StrokePlayer player(session.runner(), playDef);
      if (lines) {
        // Each line is drawn and lifted in turn; the first lift starts the level.
        for (const auto& line : *lines)
          if (!player.draw(line)) break;
        result = player.runToOutcome();
      } else {
        result = player.play(session.hint());
      }
      if (!screenshot.empty()) {
        if (!drawn) renderer().renderNow();
        shotSaved = renderer().saveScreenshot(screenshot);
      }
    }
  }
  log::setStderr(true);
  if (!error.empty()) {
    std::cerr << "play-level: " << error << "\n";
    return 2;
  }
  std::cout << result.json() << std::endl;
  if (!shotSaved) std::cerr << "play-level: the screenshot could not be saved to " << screenshot << "\n";
  return result.outcome == "won" ? 0 : 1;
}

}  // namespace

cli::Command playLevelCommand() {
  return {"play-level", "N [--stroke hint|FILE] [--db FILE] [--seed S] [--seconds S] [--screenshot FILE]: play one level headless",
          kUsage, [](CLI::App& app) -> cli::Action {
            auto o = std::make_shared<PlayLevelOptions>();
            // 0 and too large a number are answered with the database's range of levels.
            cli::addInt(app, "level", o->def.level, 0, 1000000, "the level number")->required();
            app.add_option("--stroke", o->stroke, "\"hint\" or a file of \"x y\" world points")
                ->type_name("hint|FILE")
                ->check(CLI::Validator([](std::string& v) { return v.empty() ? "needs a value" : ""; }, "", ""));
            app.add_option("--db", o->dbFile, "a level database file in place of the built-in one")
                ->type_name("FILE")
                ->check(CLI::Validator([](std::string& v) { return v.empty() ? "needs a file" : ""; }, "", ""));
            app.add_option("--screenshot", o->screenshot, "saves the last frame as a PNG")
                ->type_name("FILE")
                ->check(CLI::Validator([](std::string& v) { return v.empty() ? "needs a file" : ""; }, "", ""));
            cli::addFloat(app, "--seconds", o->seconds, 0, 600,
                          "stops the play after S game seconds (a picture of that moment)");
            cli::addInt(app, "--seed", o->seed, 0, std::numeric_limits<long long>::max(), "the random seed");
            return [o] {
              o->def.seed = static_cast<std::uint64_t>(o->seed);
              return playLevel(*o);
            };
          }};
}

int runPlayLevelCommand(const std::vector<std::string>& args) { return cli::runCommand(playLevelCommand(), args); }

}  // namespace brim
