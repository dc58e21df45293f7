/*
 * Connects the level HUD's buttons to one ButtonManager created for the scene, finding each button
 * by name under the canvas. The canvas must therefore be fully built first; a button that isn't
 * found is skipped without an error.
 */
#include "app/level_screen_ui.h"

#include <functional>

#include "app/rewards_ads.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "progress/button_manager.h"
#include "progress/level_select.h"

namespace brim {
namespace {

// Binds a button under `parent` (by name) to a command of the command holder.
void bind(Entity* parent, const char* name, ButtonManager* bm, void (ButtonManager::*command)()) {
  Entity* e = parent ? parent->findChild(name) : nullptr;
  Button* b = e ? e->get<Button>() : nullptr;
  if (!b) return;
  // The listener keeps a Ref and checks it on each click, so a click after the holder is gone does
  // nothing.
  b->addListener([ref = Ref<ButtonManager>(bm), command] {
    if (ButtonManager* m = ref.get()) (m->*command)();
  });
}

}  // namespace

void addLevelScreenButtons(Engine& engine, Entity* canvas) {
  if (!canvas) return;
  auto* bm = engine.create("LevelScreenCommands")->add<ButtonManager>();
  bind(canvas, "RetryButton", bm, &ButtonManager::Reload);
  bind(canvas, "HomeButton", bm, &ButtonManager::Home);
  bind(canvas, "HintButton", bm, &ButtonManager::Hint);
  if (Entity* panel = canvas->findChild("LevelComplete")) {
    // The panel's retry and home buttons share their names with the HUD's, so the search starts at
    // the panel.
    bind(panel, "NextButton", bm, &ButtonManager::NextLevel);
    bind(panel, "RetryButton", bm, &ButtonManager::Reload);
    bind(panel, "HomeButton", bm, &ButtonManager::Home);
  }
  if (Entity* hint = canvas->findChild("HintButton")) {
    auto* refs = hint->add<HintsButtonReferences>();
    // Order matters: hints owned, price in coins, video.
    refs->hintType = {hint->findChild("HintBadge"), hint->findChild("CoinBadge"), hint->findChild("VideoBadge")};
    refs->hintButton = hint->get<Button>();
  }
  if (Entity* title = canvas->findChild("LevelText")) title->add<LevelTextSet>();
  addLevelCompleteFreeSpin(engine, canvas);
  addLevelAds(engine);
}

}  // namespace brim
