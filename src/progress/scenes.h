// The scene table: the scenes as the game addresses them, by name or by build index.
//
// A scene load replaces the current scene; only objects marked to survive scene changes stay.
// The start scene must hold build index 0 and the level scene build index 2; the other scenes
// are addressed by name.
#pragma once

namespace brim::scenes {

/// The first scene of the build (the splash; the persistent objects are created here).
inline constexpr int kStartIndex = 0;
/// Name of the start scene.
inline constexpr const char* kStart = "Start";
/// The main menu; its load creates the overlay "Canvas1".
inline constexpr const char* kMainMenu = "MainMenu";
/// Build index of the main menu.
inline constexpr int kMainMenuIndex = 1;
/// The level scene's build index: one scene plays every level, built from `currentLevel`.
inline constexpr int kLevelIndex = 2;
/// Name of the level scene (the game addresses it by its build index).
inline constexpr const char* kLevel = "Level";
/// The level list.
inline constexpr const char* kLevelMenu = "LevelMenu";
/// Build index of the level list.
inline constexpr int kLevelMenuIndex = 3;
/// The payout-address entry after the last level.
inline constexpr const char* kRewardPanel = "RewardPanel";
/// Build index of the reward panel.
inline constexpr int kRewardPanelIndex = 4;

}  // namespace brim::scenes
