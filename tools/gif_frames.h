// `brimlet gif-frames FILE DIR`: decodes a GIF with the game's decoder and writes its composed
// full-canvas frames as DIR/000.png, DIR/001.png, ... (RGBA), printing one line per frame with its
// delay in seconds. A file that is not a GIF gives the decoder's log line and exit status 1.
#pragma once

#include <string>
#include <vector>

#include "tools/cli.h"

namespace brim {

/// The sub-command.
cli::Command gifFramesCommand();
/// Decodes `file` and writes its frames into `dir` (created when missing); the exit status.
int gifFrames(const std::string& file, const std::string& dir);

}  // namespace brim
