// The contact sheet of the level database: every level at its start, the hint line shown, on one
// PNG, so the designer can judge variety and readability at a glance; and, for tuning one level,
// a film strip of it being played.
//
//   brimlet render-levels --out FILE [--db FILE] [--levels A-B] [--columns N] [--shrink K]
//   brimlet render-levels --out FILE --film N [--db FILE] [--stroke hint|FILE] [--every S] [--frames F]
//
// Each level is loaded headless on the software renderer (the level scene as the player sees it,
// HUD included), left one frame to start, its hint objects shown again, rendered and shrunk by K
// (3: 180 x 320 pixels a level) into a grid of N columns (10), each picture numbered in its corner.
// A film strip shows level N at its start with the hint, then the game every S seconds (0.75) from
// the finger's lift, F pictures in all (12). Exit status 0 when the file was written, 1 when it
// could not be, 2 for bad arguments or input.
#pragma once

#include <string>
#include <vector>

#include "platform/image.h"

namespace brim::cli {
struct Command;
}

namespace brim {

/// The contact sheet's layout.
struct ContactSheetDef {
  int columns = 10;  ///< pictures a row
  int shrink = 3;    ///< each picture is the 540 x 960 frame shrunk by this factor
};

/// A texture shrunk by a whole factor (each pixel the mean of a K x K block).
Texture shrinkTexture(const Texture& t, int factor);

/// Pictures laid out in a grid of `columns`, each numbered by `labels` (same count) in its top
/// left corner, with a thin gap between them.
Texture composeSheet(const std::vector<Texture>& pictures, const std::vector<int>& labels, int columns);

/// The picture of level `level` of the database text at its start with the hint shown (full size);
/// empty when the level cannot be loaded. No other engine may be running.
Texture renderLevelStart(const std::string& databaseText, int level);

/// The `brimlet render-levels` sub-command.
cli::Command renderLevelsCommand();

/// `brimlet render-levels ...` (arguments after the command name); returns the exit status.
int runRenderLevelsCommand(const std::vector<std::string>& args);

}  // namespace brim
