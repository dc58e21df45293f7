// The sub-commands of the brimlet binary.
#pragma once

#include <string>
#include <vector>

namespace brim::app {

/// One sub-command.
struct Command {
  const char* name;     ///< what follows `brimlet`
  const char* summary;  ///< one line for `brimlet help`
  int (*run)(const std::vector<std::string>& args);  ///< returns the exit status
};

/// Every sub-command, in the order `brimlet help` lists them.
const std::vector<Command>& commands();

/// Starts the game (windowed where there is a display, else the headless first-level run).
int runGame(const std::vector<std::string>& args);

}  // namespace brim::app
