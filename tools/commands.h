// The sub-commands of the brimlet binary, and the binary's own entry.
//
// A tool adds a sub-command by giving a `cli::Command xCommand()` (see tools/cli.h) and one line in
// the list of commands.cpp; `brimlet help` and `--help` then show it, and usage errors behave as
// for every other command.
#pragma once

#include <string>
#include <vector>

#include "tools/cli.h"

namespace brim {

/// Every sub-command, in the order `brimlet help` lists them.
const std::vector<cli::Command>& commands();

/// The brimlet binary: the game with no sub-command, else the named one. Returns the exit status
/// (2 for a usage error: an unknown flag or sub-command, a bad number, a missing argument).
int runBrimlet(const std::vector<std::string>& args);

}  // namespace brim

namespace brim::app {

/// How the game starts when no sub-command is given.
struct GameOptions {
  bool headless = false;                          ///< the headless first-level run even with a display
  std::string screenshot = "brimlet-level1.png";  ///< where the headless run saves its last frame
};

/// Starts the game (windowed where there is a display, else the headless first-level run).
int runGame(const GameOptions& options);

}  // namespace brim::app
