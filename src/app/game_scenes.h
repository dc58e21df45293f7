// Every scene of the game and the templates they use, registered with the engine, and the start
// of a run.
//
// Scenes, by build index: 0 "Start" (the splash; it creates the persistent objects: the data
// holder with the music player, DontDestroy with the splash as its target object, the connection
// popup; after a moment it opens the main menu), 1 "MainMenu" (title, play, settings with the
// sound and music switches; the overlay "Canvas1" with the balances and the free-spin button),
// 2 the level scene (every level), 3 "LevelMenu" (the level list), 4 "RewardPanel" (the payout
// entry after the last level). Templates: "Canvas1" and "LevelButton".
#pragma once

namespace brim {

class Engine;

/// Seconds the splash of the start scene stays before the main menu opens.
inline constexpr float kSplashSeconds = 1.5f;
/// Template of one level button of the level list.
inline constexpr const char* kLevelButtonTemplate = "LevelButton";

/// Registers the pictures, the templates and every scene, and connects the level screen's hooks.
void registerGameScenes(Engine& engine);
/// Loads the start scene (build index 0) at once, so the first frame runs in it.
void startGame(Engine& engine);

// The scene builders (registered by registerGameScenes).
/// The start scene: persistent objects and the splash.
void buildStartScene(Engine& engine);
/// The main menu.
void buildMainMenu(Engine& engine);
/// The level list.
void buildLevelMenu(Engine& engine);
/// The reward panel: the payout address entry (reward_panel.cpp).
void buildRewardPanel(Engine& engine);
/// Registers "Canvas1" and "LevelButton".
void registerMenuTemplates(Engine& engine);

}  // namespace brim
