#include "tools/commands.h"

#include <cstdio>

#include "app/demo.h"
#include "tools/export_levels.h"
#include "tools/level_tools.h"
#include "tools/play_level.h"
#include "tools/render_levels.h"
#include "tools/screenshot.h"
#include "tools/verify_levels.h"

namespace brim::app {

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"levels", "check | fmt | info: inspect a level database file", runLevelsCommand},
      {"play-level", "N [--stroke hint|FILE] [--db FILE] [--seed S] [--screenshot FILE]: play one level headless",
       runPlayLevelCommand},
      {"verify-levels", "[FILE] [--jobs N]: play every level by its hint and by a far stroke", runVerifyLevelsCommand},
      {"export-levels", "rebuild the level database from the authoring scenes 1 to 50", runExportLevelsCommand},
      {"render-levels", "--out FILE: one PNG contact sheet of every level at its start", runRenderLevelsCommand},
      {"screenshot", "SCENE FILE: a picture of a scene (a name, or level:N), headless", runScreenshotCommand},
      {"demo", "physics: boxes and circles falling into a cup, with a button and a label", runDemoCommand},
  };
  return list;
}

}  // namespace brim::app
