#include "progress/button_manager.h"

#include <string>
#include <vector>

#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "play/play_hooks.h"
#include "progress/progress_hooks.h"
#include "state/keys.h"
#include "progress/scenes.h"

namespace brim {
namespace {

// Name of the level scene's coin label.
constexpr const char* kCoinLabelName = "CoinCount";

void setText(Entity* e, const std::string& text) {
  if (!e) return;
  if (auto* label = e->getInChildren<Label>()) label->setText(text);
}

void show(Entity* e, bool on) {
  if (e) e->setActive(on);
}

// Whether the current level has a hint line to show: a hint object whose line has two points or
// more. A downloaded database may leave a level's line empty; such a hint is never sold. Before the
// level start hands the hint objects to the glass they are still active under their tag.
bool hintLineAvailable() {
  std::vector<Entity*> objects;
  if (GlassFill::instance && !GlassFill::instance->Hints.empty()) {
    for (auto& h : GlassFill::instance->Hints)
      if (Entity* e = h.get()) objects.push_back(e);
  } else {
    objects = engine().findAllWithTag(kHintTag);
  }
  for (Entity* e : objects)
    if (auto* line = e->getInChildren<LineRenderer>(); line && line->pointCount() >= 2) return true;
  return false;
}

// Shows every hint object of the current level (the list the level start handed to the glass).
void showHints() {
  if (!GlassFill::instance) return;
  for (auto& h : GlassFill::instance->Hints)
    if (Entity* e = h.get()) e->setActive(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ButtonManager

void ButtonManager::start() {
  startTask(overlayTask());
  if (prefs().getInt(keys::CoinState) == 0) {
    prefs().setInt(keys::Coins, kStartingCoins);
    prefs().setInt(keys::HintCount, 0);
    prefs().setInt(keys::CoinState, 1);
  }
}

Task ButtonManager::overlayTask() {
  if (engine().activeScene().name != scenes::kMainMenu) co_return;
  if (engine().findIncludingInactive(kOverlayTemplate)) co_return;
  co_await EndOfFrame{};
  // Every ButtonManager of the main menu runs this task in the same frame: looking again after
  // the wait keeps it to one overlay.
  if (engine().findIncludingInactive(kOverlayTemplate)) co_return;
  if (Entity* overlay = engine().instantiate(kOverlayTemplate)) overlay->setName(kOverlayTemplate);
}

void ButtonManager::Reload() {
  // A level won moments ago (its panel still to come) was not failed: its result is stored, and
  // replaying it is no retry.
  const bool justWon = GlassFill::instance && GlassFill::instance->wonBeforePanel();
  if (DataHandler::Data && !justWon) DataHandler::Data->retryCount += 1;
  engine().loadScene(engine().activeScene().name);
}

void ButtonManager::Home() {
  if (DataHandler* d = DataHandler::Data) {
    d->previousAdLevel = 0;
    d->previousHintLevel = 0;
  }
  engine().loadScene(scenes::kMainMenu);
}

void ButtonManager::Play() { engine().loadScene(scenes::kLevelMenu); }

void ButtonManager::Close() {
  if (Entity* panel = entity().parent()) panel->setActive(false);
}

void ButtonManager::NextLevel() {
  DataHandler* d = DataHandler::Data;
  if (!d) return;
  d->retryCount = 0;
  if (d->currentLevel < d->maxLevel) {
    d->currentLevel += 1;
    engine().loadScene(engine().activeScene().buildIndex);
    return;
  }
  bool reward = !prefs().hasKey(keys::RewardsRequestSent) && d->IsLimitedRewardAvailable;
  for (int n = 1; reward && n <= d->maxLevel; ++n)
    if (prefs().getInt(levelStarKey(n)) != 3) reward = false;
  engine().loadScene(reward ? scenes::kRewardPanel : scenes::kLevelMenu);
}

void ButtonManager::Hint() {
  DataHandler* d = DataHandler::Data;
  if (!d) return;
  // Nothing to show: nothing is charged (the button shows as not available).
  if (!hintLineAvailable()) return;
  if (d->previousHintLevel == d->currentLevel) {
    // Already granted on this level: show it again for free.
    showHints();
    state = 1;
    return;
  }
  if (state != 0) return;
  int hints = prefs().getInt(HCConstant::HintCount);
  if (hints >= 1) {
    showHints();
    prefs().setInt(HCConstant::HintCount, hints - 1);
    grantHint();
    return;
  }
  int coins = prefs().getInt(keys::Coins);
  if (coins >= kHintPrice) {
    showHints();
    prefs().setInt(keys::Coins, coins - kHintPrice);
    if (Entity* label = engine().find(kCoinLabelName))
      setText(label, std::to_string(prefs().getInt(keys::Coins)));
    grantHint();
    return;
  }
  progress_hooks::requestRewardedVideo([self = Ref<ButtonManager>(this)] {
    // The video may end after the level scene was left: then there is nothing to show.
    if (ButtonManager* bm = self.get()) {
      showHints();
      bm->grantHint();
    }
  });
}

void ButtonManager::grantHint() {
  state = 1;
  if (DataHandler* d = DataHandler::Data) d->previousHintLevel = d->currentLevel;
  if (HintsButtonReferences::Instance) HintsButtonReferences::Instance->CheckHintsStatus();
}

void ButtonManager::Settings() {
  setText(SFXText.get(), prefs().getInt(keys::SFX) != 0 ? kSfxOffText : kSfxOnText);
  setText(BGMText.get(), prefs().getInt(keys::BGM) != 0 ? kMusicOffText : kMusicOnText);
  show(SettingsPanel.get(), true);
}

void ButtonManager::SfxSwitch() {
  if (prefs().getInt(keys::SFX) != 0) {
    prefs().setInt(keys::SFX, 0);
    setText(SettingsText.get(), kSfxOnText);
  } else {
    prefs().setInt(keys::SFX, 1);
    setText(SettingsText.get(), kSfxOffText);
  }
}

void ButtonManager::BgmSwitch() {
  if (prefs().getInt(keys::BGM) != 0) {
    prefs().setInt(keys::BGM, 0);
    setText(BGMText.get(), kMusicOnText);
  } else {
    prefs().setInt(keys::BGM, 1);
    setText(BGMText.get(), kMusicOffText);
  }
  if (DataHandler::Data) DataHandler::Data->BackGroundMusic();
}

// ---------------------------------------------------------------------------------------------
// HintsButtonReferences

HintsButtonReferences* HintsButtonReferences::Instance = nullptr;

void HintsButtonReferences::awake() {
  if (!Instance || !Instance->alive()) Instance = this;
}

void HintsButtonReferences::start() { CheckHintsStatus(); }

void HintsButtonReferences::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void HintsButtonReferences::CheckHintsStatus() {
  if (!hintLineAvailable()) {
    // A level without a hint line: no price to show, and the button is greyed out.
    for (auto& b : hintType) show(b.get(), false);
    if (Button* b = hintButton.get()) b->setInteractable(false);
    return;
  }
  int hints = prefs().getInt(HCConstant::HintCount);
  int coins = prefs().getInt(keys::Coins);
  int badge = hints >= 1 ? 0 : coins >= kHintPrice ? 1 : 2;
  if (badge == 0)
    if (Entity* b = hintType[0].get()) setText(b->child(0), std::to_string(hints));
  for (int i = 0; i < 3; ++i) show(hintType[static_cast<std::size_t>(i)].get(), i == badge);
}

void HintsButtonReferences::ToggleHintInteracctibility() {
  if (Button* b = hintButton.get()) b->setInteractable(false);
}

void connectLevelScreenHooks() {
  play_hooks::hintButtonOff = [] {
    if (HintsButtonReferences::Instance) HintsButtonReferences::Instance->ToggleHintInteracctibility();
  };
}

}  // namespace brim
