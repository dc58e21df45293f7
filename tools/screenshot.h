// `brimlet screenshot SCENE FILE`: runs the whole game headless on the software renderer and saves
// one frame of a scene as a PNG.
//
//   brimlet screenshot SCENE FILE [--stars DIGITS] [--settings] [--won] [--lid] [--lost] [--db FILE]
//
// SCENE is a scene name ("Start", "MainMenu", "LevelMenu", "RewardPanel") or "level:N" (the level
// scene on level N). The game starts at the start scene as it does for a player, then the scene is
// loaded and left to settle for a second before the frame is taken. The run uses a private data
// folder, so the player's own progress is never read or changed; `--stars` gives it a star string
// (and the last level won) first. `--settings` opens the main menu's settings panel; `--won` plays
// level N by its hint line and takes the level-complete panel; `--lid` takes the frame a second
// after that win (the lid closed, before the panel); `--lost` draws a short stroke that only opens
// the tap and takes the restart cue; `--db` plays the levels of a level database file instead of
// the built-in ones.
// Exit status 0 when the file was written, 1 when the game could not get there or the file could
// not be written, 2 for bad arguments.
#pragma once

#include <string>
#include <vector>

namespace brim::cli {
struct Command;
}

namespace brim {

/// The `brimlet screenshot` sub-command.
cli::Command screenshotCommand();

/// `brimlet screenshot ...` (arguments after the command name); returns the exit status.
int runScreenshotCommand(const std::vector<std::string>& args);

}  // namespace brim
