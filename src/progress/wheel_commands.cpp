// The prize wheel's panel commands of ButtonManager: open the panel (free with the day's free
// spin, else for a rewarded video), spin, close, and one more spin for another video. The
// rewarded video and the wheel itself are reached through the menus' hooks, which the ad facade
// and the wheel connect.
#include <string>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/button_manager.h"
#include "progress/progress_hooks.h"
#include "state/keys.h"

namespace brim {
namespace {

void show(const Ref<Entity>& e, bool on) {
  if (Entity* x = e.get()) x->setActive(on);
}

void clearText(const Ref<Entity>& e) {
  if (Entity* x = e.get())
    if (auto* l = x->getInChildren<Label>()) l->setText("");
}

}  // namespace

void ButtonManager::FreeSpinPanelOpener() {
  show(SpinAgain, false);
  show(SpinButton, true);
  if (prefs().getInt(HCConstant::FirstOpen) != 0) {
    // The day's free spin: "FirstOpen" stays set until the player spins.
    show(FreeSpinPanel, true);
    clearText(ShowText);
    return;
  }
  progress_hooks::requestRewardedVideo([self = Ref<ButtonManager>(this)] {
    ButtonManager* bm = self.get();
    if (!bm) return;
    show(bm->FreeSpinPanel, true);
    prefs().setInt(HCConstant::FirstOpen, 0);
    clearText(bm->ShowText);
  });
}

void ButtonManager::ClickFreeSpin() {
  if (progress_hooks::spinWheel) progress_hooks::spinWheel();
  show(SpinButton, false);
  prefs().setInt(HCConstant::FirstOpen, 0);
}

void ButtonManager::CloseFreeSpinPanel() { show(FreeSpinPanel, false); }

void ButtonManager::spinAgain() {
  progress_hooks::requestRewardedVideo([self = Ref<ButtonManager>(this)] {
    ButtonManager* bm = self.get();
    if (!bm) return;
    show(bm->SpinAgain, false);
    show(bm->SpinButton, true);
    clearText(bm->ShowText);
  });
}

}  // namespace brim
