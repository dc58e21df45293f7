/*
 * Plays a range of levels back to back in one engine and reports how memory and frame time hold
 * up. The command parses its options into a SoakDef, checks any database file before an engine
 * exists, then hands over to runSoak(). That opens one LevelSession, hangs a frame timer on its
 * engine, and after each load samples the process's memory from /proc. The timer and the samples
 * fill a SoakResult, printed as the closing JSON line unless the run could not start.
 */
#include "tools/soak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/level_scene.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "tools/cli.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim {

namespace {

constexpr const char* kUsage = "usage: brimlet soak [--levels A-B] [--cycles N] [--db FILE] [--no-play]\n";

// The wall-clock time between the starts of successive frames, and the longest of them.
class FrameTimer final : public Subsystem {
 public:
  // Set by runSoak() before each load, so a slow frame is charged to the level current at that
  // moment.
  int level = 0;
  double slowestMs = 0;
  int slowestLevel = 0;

  void pollEvents(Engine&) override {
    auto now = std::chrono::steady_clock::now();
    // The first poll after construction or restart() has no earlier start to measure from, so it
    // only sets the clock.
    if (started_) {
      double ms = std::chrono::duration<double, std::milli>(now - last_).count();
      if (ms > slowestMs) {
        slowestMs = ms;
        slowestLevel = level;
      }
    }
    started_ = true;
    last_ = now;
  }
  // A new load starts timing afresh: the time spent outside frames is not a frame.
  void restart() { started_ = false; }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

// Both figures start at 0 and stay there when the file cannot be read or lacks the field. strtol
// skips the tab and blanks after the six-character label and stops at " kB".
void residentMemory(long& nowKiB, long& peakKiB) {
  nowKiB = peakKiB = 0;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // "VmRSS:\t  123456 kB"
    if (line.rfind("VmRSS:", 0) == 0) nowKiB = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.rfind("VmHWM:", 0) == 0) peakKiB = std::strtol(line.c_str() + 6, nullptr, 10);
  }
}

std::string SoakResult::json() const {
  char buf[384];
  std::snprintf(buf, sizeof buf,
                "{\"loads\":%d,\"won\":%d,\"rssAfter10KiB\":%ld,\"rssLastKiB\":%ld,\"peakRssKiB\":%ld,"
                "\"slowestFrameMs\":%.1f,\"slowestLevel\":%d}",
                loads, won, rssAfter10KiB, rssLastKiB, peakRssKiB, slowestFrameMs, slowestLevel);
  return buf;
}

SoakResult runSoak(const SoakDef& def, const std::function<void(int, int, long)>& onLoad) {
  SoakResult result;
  LevelSession session({.level = def.first, .database = def.database});
  if (!session.ok()) {
    result.error = session.error();
    return result;
  }
  DataHandler* data = DataHandler::Data;
  // With `last` at 0 and a database of 100 levels, the range runs to 100. A null holder gives 0
  // here and is turned away by the next check, before anything dereferences it.
  const int last = def.last > 0 ? def.last : (data ? data->maxLevel : 0);
  if (!data || last < def.first || last > data->maxLevel) {
    result.error = "the levels are 1 to " + std::to_string(data ? data->maxLevel : 0);
    return result;
  }
  Engine& engine = session.engine();
  Runner& runner = session.runner();
  // The engine owns the timer; this raw pointer is good only while `session` lives, which covers
  // the reads after the loops.
  auto* timer = engine.addSubsystem(std::make_unique<FrameTimer>());
  bool firstLoad = true;
  for (int cycle = 0; cycle < def.cycles; ++cycle) {
    for (int level = def.first; level <= last; ++level) {
      timer->level = level;
      // The session already opened on def.first, so the very first round must not load it again.
      // Two cycles over levels 1 to 3 make six loads, five of them through loadScene().
      if (!firstLoad) {
        // As the next-level command does: the holder's level, then a fresh level scene.
        data->currentLevel = level;
        timer->restart();
        engine.loadScene(kLevelSceneBuildIndex);
        runner.frame();  // the load happens at the end of this frame
      }
      firstLoad = false;
      if (def.play) {
        StrokePlayer player(runner);
        PlayResult r = player.play(levelHintPoints(data->jsonStr, level));
        if (r.outcome == "won") ++result.won;
      } else {
        runner.frames(3);
      }
      ++result.loads;
      long now = 0, peak = 0;
      residentMemory(now, peak);
      // Overwritten on loads 1 to 10, then frozen: a run of 4 loads ends with this equal to
      // rssLastKiB.
      if (result.loads <= 10) result.rssAfter10KiB = now;
      result.rssLastKiB = now;
      // VmHWM is the kernel's high-water mark, so the latest reading is already the maximum.
      result.peakRssKiB = peak;
      if (onLoad) onLoad(result.loads, level, now);
    }
  }
  result.slowestFrameMs = timer->slowestMs;
  result.slowestLevel = timer->slowestLevel;
  return result;
}

namespace {

struct SoakOptions {
  SoakDef def;
  std::string levels, dbFile;
  bool noPlay = false;
};

// "A-B" or "A": the first and last level.
bool parseRange(const std::string& text, int& first, int& last) {
  std::size_t dash = text.find('-');
  long long a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!cli::parseWhole(text, a, 1, 1000000)) return false;
    b = a;
  } else if (!cli::parseWhole(text.substr(0, dash), a, 1, 1000000) ||
             !cli::parseWhole(text.substr(dash + 1), b, 1, 1000000) || b < a) {
    return false;
  }
  first = static_cast<int>(a);
  last = static_cast<int>(b);
  return true;
}

int soak(SoakOptions& o) {
  if (!o.levels.empty() && !parseRange(o.levels, o.def.first, o.def.last)) {
    std::cerr << "soak: --levels takes A-B, whole numbers with A <= B, not \"" << o.levels << "\"\n" << kUsage;
    return cli::kUsageError;
  }
  if (!o.dbFile.empty()) {
    files::ReadError error;
    auto text = files::readText(o.dbFile, kMaxDatabaseBytes, &error);
    // Holds the read error until the parser replaces it, so one message below serves both an
    // unreadable file and an unusable database.
    std::string why = error.why;
    if (text && !parseUsableLevelDatabase(*text, &why)) text.reset();
    if (!text) {
      std::cerr << "soak: " << o.dbFile << " is not a playable level database: " << why << "\n";
      return cli::kUsageError;
    }
    o.def.database = std::move(*text);
  }
  o.def.play = !o.noPlay;
  log::setStderr(false);  // the output is the progress and the JSON line
  SoakResult r = runSoak(o.def, [](int load, int level, long rss) {
    if (load % 10 == 0) std::printf("load %d (level %d): %ld KiB resident\n", load, level, rss);
    // Flushed on each load, so progress shows promptly even when stdout is a pipe or a file.
    std::fflush(stdout);
  });
  if (!r.error.empty()) {
    std::cerr << "soak: " << r.error << "\n";
    return cli::kUsageError;
  }
  std::printf("%s\n", r.json().c_str());
  return 0;
}

}  // namespace

cli::Command soakCommand() {
  return {"soak", "[--levels A-B] [--cycles N]: plays level after level in one process, memory and slowest frame",
          kUsage, [](CLI::App& app) -> cli::Action {
            // Shared because the parser writes into these fields after this function returns, and
            // the action reads them later; its captured copy keeps them alive.
            auto o = std::make_shared<SoakOptions>();
            app.add_option("--levels", o->levels, "the levels to play, A-B (default: all)")->type_name("A-B");
            cli::addInt(app, "--cycles", o->def.cycles, 1, 1000000, "times over the levels (default 1)");
            app.add_option("--db", o->dbFile, "a level database file in place of the built-in one")->type_name("FILE");
            app.add_flag("--no-play", o->noPlay, "only loads each level, without drawing its hint");
            return [o] { return soak(*o); };
          }};
}

}  // namespace brim
