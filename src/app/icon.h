// The game's icon, painted by the game's own painter: a glass catching water on a sky-blue tile,
// with the drawn line that leads the water in.
#pragma once

#include "platform/image.h"

namespace brim::app {

/// The icon as a square picture of `size` pixels (48, 128 and 256 are installed).
Texture appIcon(int size);

}  // namespace brim::app
