// `brimlet demo physics`: the physics, rendering and UI layers on their own.
#pragma once

#include <string>
#include <vector>

namespace brim::app {

/// Runs the demo named by the first argument; returns the exit status.
int runDemoCommand(const std::vector<std::string>& args);

}  // namespace brim::app
