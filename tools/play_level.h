// Headless play of one level: the command `brimlet play-level` and the session it runs on, which
// the tests, the benchmarks and the level verifier share.
//
// `LevelSession` sets a whole game engine up without a window (software renderer, muted audio,
// real physics and UI), in a private data folder so the player's own progress is never touched,
// with the data holder on the built-in level database (or another database text), the random
// generator seeded, and the level scene loaded on the chosen level.
//
//   brimlet play-level N [--stroke hint|FILE] [--db FILE] [--seed S] [--screenshot FILE]
//
// draws the level's hint line (or the world points of FILE, one "x y" pair a line, "#" comments)
// at a finger's pace, lifts, runs until the outcome and prints one JSON line (StrokePlayer's
// result). Exit status 0 when won, 1 when restarted or timed out, 2 for bad arguments or input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/loop.h"
#include "tools/headless.h"

namespace brim::cli {
struct Command;
}

namespace brim {

/// What a session plays.
struct LevelSessionDef {
  int level = 1;                        ///< 1-based level number
  std::optional<std::string> database;  ///< level database text; none: the built-in one
  std::uint64_t seed = 1;               ///< the random generator's seed
  bool render = false;                  ///< draw every frame (needed for screenshots)
  bool sfx = false;                     ///< sound effects on ("SFX" 0); off by default
  /// The player state store in memory instead of a file in the private folder (no file to
  /// create, no disk sync at every write): the run's state goes with the session anyway. Off for
  /// a caller that reads the store's file itself.
  bool storeInMemory = true;
};

/// A headless engine playing one level.
class LevelSession {
 public:
  /// Sets everything up and loads the level scene; check ok() afterwards.
  explicit LevelSession(LevelSessionDef def);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  /// Whether the level scene is loaded on the level.
  bool ok() const { return error_.empty(); }
  /// Why not (empty when ok).
  const std::string& error() const { return error_; }
  /// The engine.
  Engine& engine() { return *engine_; }
  /// The headless driver (60 frames a second).
  Runner& runner() { return *runner_; }
  /// The level's hint line, world points in drawing order.
  const std::vector<Vec2>& hint() const { return hint_; }
  /// The private data folder (removed with the session).
  const std::filesystem::path& dataFolder() const;

 private:
  std::optional<PrivateGameFolders> folders_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Runner> runner_;
  std::vector<Vec2> hint_;
  std::string error_;
};

/// Reads a stroke file: one "x y" pair of world coordinates a line; blank lines and lines starting
/// with "#" are skipped, and a line holding only "|" ends one stroke and starts the next (the
/// finger lifts between them). Empty (with `error` filled) when a line is not a pair of finite
/// numbers.
std::optional<std::vector<std::vector<Vec2>>> parseStrokes(const std::string& text, std::string* error = nullptr);

/// The same for a file that must hold a single stroke.
std::optional<std::vector<Vec2>> parseStroke(const std::string& text, std::string* error = nullptr);

/// The `brimlet play-level` sub-command.
cli::Command playLevelCommand();

/// `brimlet play-level ...` (arguments after the command name); returns the exit status.
int runPlayLevelCommand(const std::vector<std::string>& args);

}  // namespace brim
