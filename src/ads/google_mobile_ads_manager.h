// The ad network adapter: the only code that talks to the ad network (platform/ads.h). It owns the
// banner, the current interstitial and the shared rewarded video, loads and shows them, and
// reports what happens to each to one status callback per kind. It silences the music while a
// full-screen ad is on screen and stops game time while an interstitial is open.
//
// The network raises its events on any thread; every handler here first hands the event to the
// main loop (Engine::post), so the game's state, the music and the time scale are only touched
// there. A rewarded-video load that fails is tried again at once, up to `loadAttempts` loads per
// show request, before FAILED is reported.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/scene.h"

namespace brim {

/// What happens to an interstitial.
enum class InterstitialEvent : int { LOADED = 0, OPENED = 1, CLOSED = 2, FAILED = 3, COMPLETED = 4 };
/// What happens to a rewarded video.
enum class RewardedVideoEvent : int { LOADED = 0, OPENED = 1, CLOSED = 2, FAILED = 3, REWARDED = 4 };

/// The event's name ("CLOSED").
const char* eventName(InterstitialEvent e);
/// The event's name ("REWARDED").
const char* eventName(RewardedVideoEvent e);

/// The one adapter of the run (first instance wins and survives scene changes).
class GoogleMobileAdsManager : public Component {
 public:
  /// The shared adapter, or nullptr.
  static GoogleMobileAdsManager* Instance;

  std::string AndroidBannerAdUnitID;        ///< ad unit of the banner
  std::string AndroidInterstitialAdUnitID;  ///< ad unit of the interstitial
  std::string AndroidRewardedVideoAdUnitID; ///< ad unit of the rewarded video
  /// Load requests one rewarded-video show request may make in all (0 and 1: one).
  int loadAttempts = 0;
  /// Failed rewarded-video loads since the last show request.
  int currentLoadAttempts = 0;
  /// A show request waits for a rewarded video to load.
  bool showRewardedVideoWhenLoaded = false;
  /// A show request waits for an interstitial to load.
  bool showInterstitialWhenLoaded = false;
  /// The handlers are attached to the shared rewarded video.
  bool rewardBasedEventHandlersSet = false;
  /// Status callback of the last interstitial show request (stays until replaced).
  std::function<void(InterstitialEvent)> interstitialCallback;
  /// Status callback of the last rewarded-video show request (stays until replaced).
  std::function<void(RewardedVideoEvent)> rewardedVideoCallback;

  /// First instance wins and lives on; a later copy removes itself.
  void awake() override;
  /// Stops the hand-over of late events and clears Instance.
  void onDestroy() override;

  /// Creates and loads the banner on first use, then shows it.
  void ShowBanner();
  /// Hides the banner if there is one.
  void HideBanner();
  /// Starts loading a new interstitial (it replaces the previous one).
  void RequestInterstitial();
  /// Shows an interstitial now or once one has loaded; `OnComplete` gets its events.
  void ShowInterstitial(std::function<void(InterstitialEvent)> OnComplete);
  /// Starts loading a rewarded video.
  void RequestRewardBasedVideoAd();
  /// Shows a rewarded video now or once one has loaded; `OnStatusChanged` gets its events.
  void ShowRewardedVideo(std::function<void(RewardedVideoEvent)> OnStatusChanged);
  /// Whether a show request waits for a rewarded video.
  bool IsTryingToShowRewardedVideo() const { return showRewardedVideoWhenLoaded; }

  /// The banner view (nullptr before the first ShowBanner).
  ads::BannerView* bannerView() const { return bannerView_.get(); }
  /// The current interstitial (nullptr before the first request).
  ads::InterstitialAd* interstitial() const { return interstitial_.get(); }
  /// The shared rewarded video while one is expected, else nullptr.
  ads::RewardBasedVideoAd* rewardBasedVideo() const { return rewardBasedVideo_; }

 private:
  struct Mailbox;
  // Wraps a handler so that it runs on the main loop, and not at all once this adapter is gone.
  std::function<void()> onMain(std::function<void(GoogleMobileAdsManager&)> fn);
  std::function<void(std::string)> onMainWithText(std::function<void(GoogleMobileAdsManager&, const std::string&)> fn);

  void RequestBanner();
  void HandleBannerLoaded();
  void HandleBannerFailedToLoad(const std::string& message);
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded();
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();

  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<ads::BannerView> bannerView_;
  std::unique_ptr<ads::InterstitialAd> interstitial_;
  ads::RewardBasedVideoAd* rewardBasedVideo_ = nullptr;
};

}  // namespace brim
