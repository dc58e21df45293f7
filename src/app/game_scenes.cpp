/*
 * Hands the engine the menu pictures, templates and scene builders, connects the hooks between the
 * game's parts, then enters the first scene. registerGameScenes must run before startGame, which
 * loads by build index and so needs a builder registered there.
 */
#include "app/game_scenes.h"

#include "app/level_scene.h"
#include "app/menu_art.h"
#include "app/rewards_ads.h"
#include "app/online_scenes.h"
#include "app/promotion_ui.h"
#include "platform/engine.h"
#include "progress/button_manager.h"
#include "progress/scenes.h"

namespace brim {

void registerGameScenes(Engine& engine) {
  menu_art::registerMenuPictures();
  registerMenuTemplates(engine);
  engine.registerScene(scenes::kStart, scenes::kStartIndex, buildStartScene);
  engine.registerScene(scenes::kMainMenu, scenes::kMainMenuIndex, buildMainMenu);
  engine.registerScene(scenes::kLevel, scenes::kLevelIndex, buildLevelScene);
  engine.registerScene(scenes::kLevelMenu, scenes::kLevelMenuIndex, buildLevelMenu);
  engine.registerScene(scenes::kRewardPanel, scenes::kRewardPanelIndex, buildRewardPanel);
  connectLevelScreenHooks();
  connectRewardsAndAds();
  connectPromotion();
  connectOnlineHooks();
}

void startGame(Engine& engine) {
  engine.loadScene(scenes::kStartIndex);
  // Carries out the load requested above here, rather than leaving it pending.
  engine.loadPendingSceneNow();
}

}  // namespace brim
