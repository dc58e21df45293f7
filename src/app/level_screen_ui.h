// The level screen's commands, wired to the level scene's HUD: retry, home, the hint button with
// its badges, the level title, and the level-complete panel's next level, retry and home.
#pragma once

namespace brim {

class Engine;
class Entity;

/// Adds the level screen's command holder and connects the HUD's buttons under `canvas` (the
/// level scene's "Canvas") to it by name; also the hint badges and the level title.
void addLevelScreenButtons(Engine& engine, Entity* canvas);

}  // namespace brim
