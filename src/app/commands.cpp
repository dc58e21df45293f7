/*
 * Keeps the table of subcommands, each row pairing a name and its usage text with the function
 * that runs it; the table is built on the first call and shared by later ones.
 */
#include "app/commands.h"

#include <cstdio>

#include "tools/level_tools.h"
#include "tools/play_level.h"

namespace brim::app {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"levels", "check | fmt | info: inspect a level database file", runLevelsCommand},
      {"play-level", "N [--stroke hint|FILE] [--db FILE] [--seed S] [--screenshot FILE]: play one level headless",
       runPlayLevelCommand},
      {"demo", "physics: boxes and circles falling into a cup, with a button and a label", runDemoCommand},
  };
  return list;
}

}  // namespace brim::app
