// GameManager's rate prompt: the milestone rule at level start, the prompt, the review request and
// the prompt's answer, with the completion handler registered while the controller is enabled.
#include "platform/device.h"
#include "platform/prefs.h"
#include "platform/rate.h"
#include "play/game_manager.h"
#include "play/rate_prompt.h"
#include "state/keys.h"

namespace brim {

void GameManager::rateMilestoneStep(int level) {
  const int shown = prefs().getInt(keys::RateUsOneTime);
  RateMilestone step = rateMilestone(level, shown);
  if (!step.open) return;
  prefs().setInt(keys::RateUsOneTime, shown + 1);
  OnRatePopUp();
  if (step.review) RequestReview();
}

void GameManager::OnRatePopUp() { showRatePopup(ratePrompt(gameLink)); }

void GameManager::RequestReview() { requestReview(); }

void GameManager::OnRateUSPopupComplete(MessageState state) {
  if (state == MessageState::RATED) device::openUrl(gameLink);
  logRateAnswer(state);
}

void GameManager::onEnable() {
  if (rateHandler_ != 0) return;
  rateHandler_ = addRatePopupHandler([self = Ref<GameManager>(this)](MessageState state) {
    if (GameManager* gm = self.get()) gm->OnRateUSPopupComplete(state);
  });
}

void GameManager::onDisable() {
  removeRatePopupHandler(rateHandler_);
  rateHandler_ = 0;
}

}  // namespace brim
