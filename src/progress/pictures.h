// Pictures the game loads by name from its built-in resources ("LevelUnlock", "LevelLock", ...).
//
// The app registers a painter per name at start-up (our art is drawn by code, not shipped as
// files); the first load of a name paints it and keeps the texture for the run, so every level
// button that asks for "LevelLock" shares one picture. A picture registered with its size is not
// even painted then: load gives it at once and its pixels are painted when first drawn (a panel
// built hidden costs nothing until it opens). An unknown name gives an empty texture and one log
// line. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/image.h"

namespace brim::pictures {

/// Log line (prefix) when a picture name is not registered.
inline constexpr const char* kUnknownPictureLog = "Pictures: no built-in picture is named ";

/// Registers (or replaces) the painter of a named picture; a kept texture of that name is dropped.
void registerPicture(std::string name, std::function<Texture()> paint);
/// The same for a picture of a known size, painted when its pixels are first read.
void registerPicture(std::string name, int width, int height, std::function<Texture()> paint);
/// Whether a picture of this name is registered.
bool hasPicture(std::string_view name);
/// The named picture (painted on first use), or an empty texture and a log line when unknown.
Texture load(std::string_view name);

}  // namespace brim::pictures
