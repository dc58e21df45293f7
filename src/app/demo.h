// `brimlet demo physics`: the physics, rendering and UI layers on their own.
#pragma once

#include <string>

namespace brim::app {

/// What the demo shows and for how long.
struct DemoOptions {
  std::string demo = "physics";  ///< the demo's name (there is one: "physics")
  float seconds = 0;             ///< > 0: run this long headless or in the window, then save a picture
  std::string screenshot;        ///< where that picture goes (default "brimlet-demo.png")
};

/// Runs the demo; returns the exit status.
int runDemo(const DemoOptions& options);

}  // namespace brim::app
