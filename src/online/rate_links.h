// The menus' rate, like and privacy buttons: PopupView shows the rate prompt from a menu,
// FacebookLike opens the makers' social page, PrivacyPolicies the privacy and terms pages.
#pragma once

#include <string>

#include "platform/rate.h"
#include "platform/scene.h"

namespace brim {

/// The rate prompt placed in a scene (a menu's rate button).
class PopupView : public Component {
 public:
  /// The store page address handed to the prompt (set by the scene).
  std::string gameLink;

  /// Shows the rate prompt with gameLink.
  void OnRatePopUp();
  /// The prompt's answer: each of the three is logged. The desktop popup opens no page itself,
  /// so "Rate" on this view's own prompt opens gameLink here.
  void OnRateUSPopupComplete(MessageState state);

  /// Registers OnRateUSPopupComplete with the completion event.
  void onEnable() override;
  /// Withdraws it.
  void onDisable() override;

 private:
  int handler_ = 0;
  bool asked_ = false;  // this view's prompt is open
};

/// Opens the makers' social network page (Settings::socialPageUrl).
class FacebookLike : public Component {
 public:
  /// Opens the page in the desktop's browser.
  void CallFacebook();
};

/// The privacy policy and terms of service buttons.
class PrivacyPolicies : public Component {
 public:
  /// Opens Settings::privacyPolicyUrl; nothing when it is not set.
  void PrivacyPolicy();
  /// Opens Settings::termsOfServiceUrl; nothing when it is not set.
  void TermsOfService();
};

}  // namespace brim
