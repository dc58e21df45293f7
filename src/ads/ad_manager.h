// The ad facade: every request for an ad goes through `AdManager::SharedManager`. It forwards the
// request to the adapter (GoogleMobileAdsManager), covers the screen with a waiting overlay while
// the ad is fetched, and turns the adapter's events into the one callback each caller wants: the
// interstitial's caller hears CLOSED only, a rewarded video's caller runs only when the reward was
// earned.
//
// Beside it: the banner component `ShowBanner`, and the interstitial cadence that the glass's
// outer sensor runs at every level start (levels 5, 8, 11, ... once each, and the fourth start
// after three restarts of any level from 5 on).
#pragma once

#include <functional>

#include "ads/google_mobile_ads_manager.h"
#include "platform/scene.h"

namespace brim {

/// The one ad facade of the run (first instance wins and survives scene changes).
class AdManager : public Component {
 public:
  /// The shared facade, or nullptr.
  static AdManager* SharedManager;
  /// The full-screen waiting overlay (may be absent).
  Ref<Entity> preloader;

  /// First instance wins and lives on (a later copy removes itself); hides the overlay.
  void awake() override;
  /// Preloads a rewarded video, then an interstitial.
  void start() override;
  /// Clears SharedManager.
  void onDestroy() override;

  /// Shows the banner.
  void ShowBanner();
  /// Hides the banner.
  void HideBanner();
  /// Shows an interstitial; `callback` (may be empty) receives the CLOSED event only.
  void ShowInterstitial(std::function<void(InterstitialEvent)> callback);
  /// Shows a rewarded video; `OnWatched` (may be empty) runs once if the reward is earned.
  void ShowRewardedVideo(std::function<void()> OnWatched);

 private:
  void showOverlay(bool on);
  bool overlayShowing() const;
};

/// Calls ShowBanner on the shared facade when its scene starts.
class ShowBanner : public Component {
 public:
  /// Shows the banner.
  void start() override;
};

/// Keeps the banner hidden while its scene lives: in the level scene the strip at the bottom would
/// cover the glass and the lowest objects. A banner whose load finishes late shows itself, so the
/// hide is repeated every frame; the menus' ShowBanner shows it again.
class NoBannerInPlay : public Component {
 public:
  /// Hides the banner.
  void start() override;
  /// Hides it again if a late load showed it.
  void update() override;
};

/// The interstitial cadence for the level being started (`currentLevel`, `previousAdLevel`,
/// `retryCount` of the data holder); the glass's outer sensor runs it at every level start.
void RunInterstitialCadence();

/// Connects the level start's cadence hook and the menus' rewarded-video hook to the facade.
void connectAdHooks();

}  // namespace brim
