// Starting the game: the windowed run, and the headless first-level run for machines without a
// display.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "app/game_scenes.h"
#include "app/platform_setup.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim::app {
namespace {

// Returns 0 once the loop ends, whatever happened in play; only the headless run turns the level's
// outcome into an exit status.
int runWindowed() {
  Engine engine;
  installPlatform(engine, {});
  registerGameScenes(engine);
  startGame(engine);
  WindowClock clock(settings().frameRate);
  runLoop(engine, clock);
  return 0;
}

// No display: play level 1 by its hint, say how it went, keep a picture of the end.
int runHeadless(const std::string& screenshot) {
  LevelSessionDef def;
  def.level = 1;
  // Frames have to be drawn in this session, since the last one is saved as a picture below.
  def.render = true;
  LevelSession session(def);
  if (!session.ok()) {
    std::fprintf(stderr, "brimlet: cannot start level 1 headless: %s\n", session.error().c_str());
    return 1;
  }
  StrokePlayer player(session.runner());
  PlayResult r = player.play(session.hint());
  // Draws once more after the stroke has played out, so the saved picture shows the final state
  // and not an earlier frame.
  renderer().renderNow();
  bool saved = renderer().saveScreenshot(screenshot);
  std::printf("No display found, so Brimlet played level 1 headless by its hint.\n");
  // The cast cuts the ink share off instead of rounding it: 0.756 prints as 75%.
  std::printf("Outcome: %s: %d drops caught, %d%% ink left, %d star%s, %.1f s of game time.\n",
              r.outcome.c_str(), r.caught, static_cast<int>(r.ink * 100), r.stars,
              r.stars == 1 ? "" : "s", r.gameSeconds);
  if (saved) std::printf("Screenshot of the last frame: %s\n", screenshot.c_str());
  std::printf("%s\n", r.json().c_str());
  std::printf(
      "To play in a window, run this on a desktop (X11 or Wayland): bash scripts/play.sh\n"
      "(or build/brimlet). Any machine with a display opens the 540x960 window.\n");
  // The level's outcome alone decides the status; a screenshot that could not be saved just loses
  // its line above.
  return r.outcome == "won" ? 0 : 1;
}

}  // namespace

int runGame(const GameOptions& options) {
  log::setFile(files::dataFolder() / "brimlet.log");
  // Asking for a headless run skips the display test; otherwise a missing display selects it.
  bool headless = options.headless || !displayAvailable();
  const std::string& screenshot = options.screenshot;
  return headless ? runHeadless(screenshot) : runWindowed();
}

}  // namespace brim::app
