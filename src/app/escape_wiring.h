// Where Escape goes in each scene, and the main menu's quit dialog.
//
// Level scene: the level-complete panel closes; with no panel open, back to the level list. Level
// list: back to the main menu. Main menu: the settings panel closes; with nothing open, the dialog
// "QuitDialog" asks whether to quit ("QUIT" ends the game, "STAY" or Escape closes it). Reward
// panel: back to the level list. Each scene builder calls its function once, after its panels exist.
#pragma once

namespace brim {

class Engine;

/// Escape in the level scene.
void addLevelSceneEscape(Engine& engine);
/// Escape in the level list.
void addLevelMenuEscape(Engine& engine);
/// Escape in the main menu, with the quit dialog.
void addMainMenuEscape(Engine& engine);
/// Escape in the reward panel.
void addRewardPanelEscape(Engine& engine);

}  // namespace brim
