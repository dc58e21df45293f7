#include "online/rate_links.h"

#include "platform/device.h"
#include "platform/settings.h"
#include "play/rate_prompt.h"

namespace brim {
namespace {

// Opens an address that the settings give; an unset one is no button's fault and stays quiet.
void openSetting(const std::string& url) {
  if (!url.empty()) device::openUrl(url);
}

}  // namespace

void PopupView::OnRatePopUp() {
  asked_ = true;
  showRatePopup(ratePrompt(gameLink));
}

void PopupView::OnRateUSPopupComplete(MessageState state) {
  if (!logRateAnswer(state)) return;
  // Only the answer to this view's prompt: another component's prompt opens its own page.
  if (state == MessageState::RATED && asked_) device::openUrl(gameLink);
  asked_ = false;
}

void PopupView::onEnable() {
  if (handler_ != 0) return;
  handler_ = addRatePopupHandler([self = Ref<PopupView>(this)](MessageState state) {
    if (PopupView* v = self.get()) v->OnRateUSPopupComplete(state);
  });
}

void PopupView::onDisable() {
  removeRatePopupHandler(handler_);
  handler_ = 0;
  asked_ = false;
}

void FacebookLike::CallFacebook() { device::openUrl(settings().socialPageUrl); }

void PrivacyPolicies::PrivacyPolicy() { openSetting(settings().privacyPolicyUrl); }

void PrivacyPolicies::TermsOfService() { openSetting(settings().termsOfServiceUrl); }

}  // namespace brim
