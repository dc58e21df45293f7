// The rewards' and the ads' scene wiring: the ad adapter and facade with their waiting overlay
// (start scene), the prize wheel panel with its commands, the daily check and the banner (main
// menu), the free-spin button of the level-complete panel with a wheel panel of its own (level
// scene), and the hooks that connect the lower layers to the wheel, the ads and analytics.
#pragma once

#include <vector>

namespace brim {

class ButtonManager;
class Engine;
class Entity;

/// The wheel's sectors, clockwise from the top: sectors 2 and 3 (200 coins, 3 hints) are the rare ones.
inline const std::vector<int> kWheelPrizes{50, 100, 200, 3, 150, 1};
/// Rewarded-video loads one show request may make in all.
inline constexpr int kRewardedVideoLoadAttempts = 3;
/// Name of the wheel panel's command holder.
inline constexpr const char* kWheelCommandsName = "WheelPanelCommands";

/// Start scene: the persistent ad adapter and ad facade with its waiting overlay.
void buildAdObjects(Engine& e);
/// A hidden wheel panel on a canvas of its own in the scene being built; returns its commands.
ButtonManager* buildWheelPanel(Engine& e);
/// Main menu: the wheel panel, the daily-check controller and the banner.
void addMainMenuRewards(Engine& e);
/// Level scene: a hidden free-spin button on the level-complete panel that opens a wheel panel.
void addLevelCompleteFreeSpin(Engine& e, Entity* levelCanvas);
/// The level scene's ads: no banner over the play area.
void addLevelAds(Engine& e);
/// Paints the pictures and connects the hooks (win, hint video, cadence, wheel, analytics).
void connectRewardsAndAds();

}  // namespace brim
