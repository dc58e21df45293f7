/*
 * Drives the ad network's banner, interstitial and rewarded video, and reports on the two
 * full-screen kinds through one stored callback each. Network events may arrive on other threads,
 * so onMain() and onMainWithText() turn them into tasks posted to the engine, where the handlers
 * change flags, sound and time scale. A show request uses an ad that is ready, or sets a flag and
 * starts a load whose completion shows it. awake() has to run before the first request, because
 * the wrappers capture the mailbox it creates and drop events without one.
 */
#include "ads/google_mobile_ads_manager.h"

#include <mutex>

#include "level_data/data_handler.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"

namespace brim {

const char* eventName(InterstitialEvent e) {
  switch (e) {
    case InterstitialEvent::LOADED: return "LOADED";
    case InterstitialEvent::OPENED: return "OPENED";
    case InterstitialEvent::CLOSED: return "CLOSED";
    case InterstitialEvent::FAILED: return "FAILED";
    case InterstitialEvent::COMPLETED: return "COMPLETED";
  }
  return "UNKNOWN";
}

const char* eventName(RewardedVideoEvent e) {
  switch (e) {
    case RewardedVideoEvent::LOADED: return "LOADED";
    case RewardedVideoEvent::OPENED: return "OPENED";
    case RewardedVideoEvent::CLOSED: return "CLOSED";
    case RewardedVideoEvent::FAILED: return "FAILED";
    case RewardedVideoEvent::REWARDED: return "REWARDED";
  }
  return "UNKNOWN";
}

// Where the network's threads hand their events: the engine to post to while the adapter lives.
struct GoogleMobileAdsManager::Mailbox {
  std::mutex mutex;
  Engine* engine = nullptr;
  Ref<GoogleMobileAdsManager> adapter;
};

GoogleMobileAdsManager* GoogleMobileAdsManager::Instance = nullptr;

void GoogleMobileAdsManager::awake() {
  if (Instance && Instance != this && Instance->alive()) {
    engine().destroy(&entity());
    return;
  }
  Instance = this;
  engine().keepAcrossScenes(&entity());
  // Shared with the wrapped callbacks, so it outlives the adapter for as long as the network still
  // holds one of them; a rejected copy has none.
  mailbox_ = std::make_shared<Mailbox>();
  mailbox_->engine = &engine();
  mailbox_->adapter = this;
}

void GoogleMobileAdsManager::onDestroy() {
  if (mailbox_) {
    // Waits for a post in progress; once the pointer is cleared, a late network event finds no
    // engine and is dropped.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->engine = nullptr;
  }
  if (Instance == this) Instance = nullptr;
}

// Returns a callable for any network thread. Called there, it only posts a task; when the engine
// runs that task, fn gets the adapter if it still exists.
std::function<void()> GoogleMobileAdsManager::onMain(std::function<void(GoogleMobileAdsManager&)> fn) {
  return [box = mailbox_, fn = std::move(fn)] {
    if (!box) return;
    // Held through post() so that onDestroy() can't clear the engine between the check and the
    // call.
    std::lock_guard lock(box->mutex);
    if (!box->engine) return;
    // fn is copied, not moved, because the same callback can fire more than once.
    box->engine->post([box, fn] {
      if (GoogleMobileAdsManager* m = box->adapter.get()) fn(*m);
    });
  };
}

std::function<void(std::string)> GoogleMobileAdsManager::onMainWithText(
    std::function<void(GoogleMobileAdsManager&, const std::string&)> fn) {
  return [box = mailbox_, fn = std::move(fn)](std::string text) {
    if (!box) return;
    std::lock_guard lock(box->mutex);
    if (!box->engine) return;
    box->engine->post([box, fn, text = std::move(text)] {
      if (GoogleMobileAdsManager* m = box->adapter.get()) fn(*m, text);
    });
  };
}

// ---------------------------------------------------------------------------------------------
// Banner

void GoogleMobileAdsManager::ShowBanner() {
  if (!bannerView_) RequestBanner();
  // Show() may come before the load has finished; HandleBannerLoaded() calls it again then.
  bannerView_->Show();
}

void GoogleMobileAdsManager::HideBanner() {
  if (bannerView_) bannerView_->Hide();
}

void GoogleMobileAdsManager::RequestBanner() {
  bannerView_ = ads::network().createBanner(AndroidBannerAdUnitID, ads::kBannerSize, ads::AdPosition::Bottom);
  bannerView_->OnAdLoaded = onMain([](GoogleMobileAdsManager& m) { m.HandleBannerLoaded(); });
  bannerView_->OnAdFailedToLoad =
      onMainWithText([](GoogleMobileAdsManager& m, const std::string& t) { m.HandleBannerFailedToLoad(t); });
  ads::AdRequest request;
  request.addTestDevice(device::uniqueId());
  bannerView_->LoadAd(request);
}

void GoogleMobileAdsManager::HandleBannerLoaded() {
  log::info("Banner Loaded");
  // Also undoes a HideBanner() made during the load, which is why NoBannerInPlay hides on every
  // frame.
  if (bannerView_) bannerView_->Show();
}

void GoogleMobileAdsManager::HandleBannerFailedToLoad(const std::string& message) {
  log::info("Banner failed to load: " + message);
}

// ---------------------------------------------------------------------------------------------
// Interstitial

void GoogleMobileAdsManager::RequestInterstitial() {
  // Each request puts a new interstitial in place of the old one, even one still loading. Its
  // handlers are set before LoadAd() so that no early event is missed.
  interstitial_ = ads::network().createInterstitial(AndroidInterstitialAdUnitID);
  interstitial_->OnAdOpening = onMain([](GoogleMobileAdsManager& m) { m.HandleInterstitialOpened(); });
  interstitial_->OnAdLoaded = onMain([](GoogleMobileAdsManager& m) { m.HandleInterstitialLoaded(); });
  interstitial_->OnAdFailedToLoad =
      onMainWithText([](GoogleMobileAdsManager& m, const std::string& t) { m.HandleInterstitialFailedToLoad(t); });
  interstitial_->OnAdClosed = onMain([](GoogleMobileAdsManager& m) { m.HandleInterstitialClosed(); });
  interstitial_->LoadAd(ads::AdRequest{});
}

void GoogleMobileAdsManager::ShowInterstitial(std::function<void(InterstitialEvent)> OnComplete) {
  log::info("Show Interstitial");
  // Stored first, so that the events of this show reach the new caller; it replaces an earlier
  // caller's callback and stays set after the ad closes.
  interstitialCallback = std::move(OnComplete);
  if (interstitial_ && interstitial_->IsLoaded()) {
    log::info("Interstitial Loaded");
    interstitial_->Show();
    return;
  }
  log::info("Video not ready, show video");
  showInterstitialWhenLoaded = true;
  RequestInterstitial();
}

void GoogleMobileAdsManager::HandleInterstitialLoaded() {
  log::info("HandleInterstitialLoaded");
  // The flag stays set until the interstitial closes.
  if (showInterstitialWhenLoaded && interstitial_ && interstitial_->IsLoaded()) interstitial_->Show();
  if (interstitialCallback) interstitialCallback(InterstitialEvent::LOADED);
}

void GoogleMobileAdsManager::HandleInterstitialFailedToLoad(const std::string& message) {
  log::info("HandleInterstitialFailedToLoad: " + message);
  // A failed interstitial load is reported at once, without the retries a rewarded video gets.
  if (interstitialCallback) interstitialCallback(InterstitialEvent::FAILED);
}

void GoogleMobileAdsManager::HandleInterstitialOpened() {
  if (!interstitialCallback) return;
  if (DataHandler::Data) DataHandler::Data->StopVolume();
  // Stops game time while the ad is open; HandleInterstitialClosed() has the same callback guard
  // and sets the scale back to 1.
  setTimeScale(0);
  interstitialCallback(InterstitialEvent::OPENED);
}

void GoogleMobileAdsManager::HandleInterstitialClosed() {
  // A destroyed interstitial never counts as loaded: the next show request loads a new one.
  if (interstitial_) interstitial_->Destroy();
  // Cleared ahead of the callback, which may ask for another interstitial and set it again.
  showInterstitialWhenLoaded = false;
  if (!interstitialCallback) return;
  setTimeScale(1);
  if (DataHandler::Data) DataHandler::Data->IncreaseVolume();
  interstitialCallback(InterstitialEvent::CLOSED);
}

// ---------------------------------------------------------------------------------------------
// Rewarded video

void GoogleMobileAdsManager::RequestRewardBasedVideoAd() {
  rewardBasedVideo_ = &ads::network().rewardBasedVideo();
  // The network hands out a reference to its own video object, so the handlers are set once. The
  // pointer is fetched again on each request because the reward and close handlers null it.
  if (!rewardBasedEventHandlersSet) {
    ads::RewardBasedVideoAd& v = *rewardBasedVideo_;
    v.OnAdLoaded = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoLoaded(); });
    v.OnAdFailedToLoad = onMainWithText(
        [](GoogleMobileAdsManager& m, const std::string& t) { m.HandleRewardBasedVideoFailedToLoad(t); });
    v.OnAdOpening = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoOpened(); });
    v.OnAdStarted = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoStarted(); });
    auto rewarded = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoRewarded(); });
    // The reward's type and amount are not used: the caller decides what a watched video earns.
    v.OnAdRewarded = [rewarded](std::string, double) { rewarded(); };
    v.OnAdClosed = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoClosed(); });
    v.OnAdLeavingApplication = onMain([](GoogleMobileAdsManager& m) { m.HandleRewardBasedVideoLeftApplication(); });
    rewardBasedEventHandlersSet = true;
  }
  rewardBasedVideo_->LoadAd(ads::AdRequest{}, AndroidRewardedVideoAdUnitID);
}

void GoogleMobileAdsManager::ShowRewardedVideo(std::function<void(RewardedVideoEvent)> OnStatusChanged) {
  rewardedVideoCallback = std::move(OnStatusChanged);
  currentLoadAttempts = 0;
  if (rewardBasedVideo_ && rewardBasedVideo_->IsLoaded()) {
    log::info("Video already ready, show video");
    rewardBasedVideo_->Show();
    showRewardedVideoWhenLoaded = false;
    return;
  }
  log::info("Video not ready, show video");
  showRewardedVideoWhenLoaded = true;
  RequestRewardBasedVideoAd();
}

void GoogleMobileAdsManager::HandleRewardBasedVideoLoaded() {
  log::info("HandleRewardBasedVideoLoaded");
  if (showRewardedVideoWhenLoaded && rewardBasedVideo_ && rewardBasedVideo_->IsLoaded()) rewardBasedVideo_->Show();
  // Cleared after one load, so that a later preload waits until a show is asked for.
  showRewardedVideoWhenLoaded = false;
}

void GoogleMobileAdsManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  log::info("HandleRewardBasedVideoFailedToLoad" + message);
  currentLoadAttempts += 1;
  // With loadAttempts at 3, say, the first two failed loads are requested again and the third
  // reports FAILED; ShowRewardedVideo() starts the count over.
  if (currentLoadAttempts < loadAttempts) {
    RequestRewardBasedVideoAd();
    return;
  }
  if (rewardedVideoCallback) rewardedVideoCallback(RewardedVideoEvent::FAILED);
}

void GoogleMobileAdsManager::HandleRewardBasedVideoOpened() {
  log::info("HandleRewardBasedVideoOpened");
  if (!rewardedVideoCallback) return;
  // Only the sound stops here; unlike for an interstitial, the time scale is left as it is.
  if (DataHandler::Data) DataHandler::Data->StopVolume();
  rewardedVideoCallback(RewardedVideoEvent::OPENED);
}

void GoogleMobileAdsManager::HandleRewardBasedVideoStarted() { log::info("HandleRewardBasedVideoStarted"); }

void GoogleMobileAdsManager::HandleRewardBasedVideoRewarded() {
  log::info("HandleRewardBasedVideoRewarded");
  // Forgets the pointer without destroying the object, which belongs to the network; a show before
  // the next request then takes the loading path.
  rewardBasedVideo_ = nullptr;
  if (!rewardedVideoCallback) return;
  if (DataHandler::Data) DataHandler::Data->IncreaseVolume();
  rewardedVideoCallback(RewardedVideoEvent::REWARDED);
}

void GoogleMobileAdsManager::HandleRewardBasedVideoClosed() {
  log::info("HandleRewardBasedVideoClosed");
  // Must come before the callback: on CLOSED, AdManager's handler requests the next video, which
  // sets the pointer again, and clearing it afterwards would lose that video.
  rewardBasedVideo_ = nullptr;
  if (!rewardedVideoCallback) return;
  if (DataHandler::Data) DataHandler::Data->IncreaseVolume();
  rewardedVideoCallback(RewardedVideoEvent::CLOSED);
}

void GoogleMobileAdsManager::HandleRewardBasedVideoLeftApplication() {
  log::info("HandleRewardBasedVideoLeftApplication");
}

}  // namespace brim
