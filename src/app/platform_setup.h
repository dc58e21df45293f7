// Sets an engine up with the game's facilities, in the order their frame hooks must run: the window
// (which feeds input), input, the UI (which reads the pointer first), physics, audio and the HTTP
// client's per-frame poll.
#pragma once

#include "platform/engine.h"
#include "platform/window.h"

namespace brim::app {

/// What to install.
struct PlatformDef {
  WindowDef window{};  ///< window size and title; `headless` forces the offscreen renderer
  bool audio = true;   ///< open the sound device (muted automatically when there is none)
  bool render = true;  ///< draw frames (headless runs that take no pictures turn it off)
};

/// Adds every facility to the engine.
void installPlatform(Engine& engine, const PlatformDef& def = {});

}  // namespace brim::app
