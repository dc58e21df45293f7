// The rendering demo scene: a camera, a few sprites drawn from our own pictures, a cup outline and a
// zigzag polyline, a ball circling with a trail, and a burst of confetti every two seconds.
//
// Backed by the rendering facility (render.h) only. The combined demo adds physics and UI on top;
// tests and the benchmark build it headless.
#pragma once

#include "platform/engine.h"

namespace brim {

/// Builds the rendering demo into the current scene (creates its own camera tagged "MainCamera").
void buildRenderDemo(Engine& engine);

}  // namespace brim
