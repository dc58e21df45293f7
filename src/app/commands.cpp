#include "app/commands.h"

#include <cstdio>

#include "tools/level_tools.h"

namespace brim::app {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"levels", "check | fmt | info: inspect a level database file", runLevelsCommand},
      {"demo", "physics: boxes and circles falling into a cup, with a button and a label", runDemoCommand},
  };
  return list;
}

int runGame(const std::vector<std::string>& args) {
  (void)args;
  std::puts("Brimlet: the game shell is not wired yet.");
  return 0;
}

}  // namespace brim::app
