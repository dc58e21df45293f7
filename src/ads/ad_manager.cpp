/*
 * Puts one shared facade between the game and the ad adapter, raising a waiting overlay for a
 * full-screen request and lowering it as the adapter's events come back. Components and hooks look
 * the facade up when they run, so a missing facade or adapter turns a request into a silent no-op.
 * The cadence decides from DataHandler's counters whether a level start shows an interstitial, and
 * updates them only when that ad closes.
 */
#include "ads/ad_manager.h"

#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "play/play_hooks.h"
#include "progress/progress_hooks.h"

namespace brim {

AdManager* AdManager::SharedManager = nullptr;

void AdManager::awake() {
  // An instance that is no longer alive gives up its place; only a living one makes this copy
  // remove itself.
  if (SharedManager && SharedManager != this && SharedManager->alive()) {
    engine().destroy(&entity());
    return;
  }
  SharedManager = this;
  engine().keepAcrossScenes(&entity());
  showOverlay(false);
}

void AdManager::start() {
  if (SharedManager != this) return;
  if (GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance) {
    ads->RequestRewardBasedVideoAd();
    ads->RequestInterstitial();
  }
}

void AdManager::onDestroy() {
  if (SharedManager == this) SharedManager = nullptr;
}

void AdManager::showOverlay(bool on) {
  if (Entity* p = preloader.get()) p->setActive(on);
}

bool AdManager::overlayShowing() const {
  Entity* p = preloader.get();
  return p && p->activeSelf();
}

void AdManager::ShowBanner() {
  if (GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance) ads->ShowBanner();
}

void AdManager::HideBanner() {
  if (GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance) ads->HideBanner();
}

void AdManager::ShowInterstitial(std::function<void(InterstitialEvent)> callback) {
  GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance;
  // Without an adapter the callback never runs, so no caller may depend on it to go on.
  if (!ads) return;
  showOverlay(true);
  // The completion handler of this request.
  ads->ShowInterstitial([self = Ref<AdManager>(this), callback = std::move(callback)](InterstitialEvent e) {
    AdManager* m = self.get();
    log::info(std::string("Interstitial Event: ") + eventName(e));
    if (e == InterstitialEvent::OPENED && m) m->showOverlay(false);
    if (e == InterstitialEvent::CLOSED) {
      if (m && m->overlayShowing()) m->showOverlay(false);
      if (callback) callback(InterstitialEvent::CLOSED);
    }
    // LOADED and FAILED uncover the screen here; overlayShowing() has just proved that preloader
    // is not null.
    if (m && m->overlayShowing()) {
      log::info("preloader : " + m->preloader.get()->name());
      m->showOverlay(false);
    }
  });
}

void AdManager::ShowRewardedVideo(std::function<void()> OnWatched) {
  GoogleMobileAdsManager* ads = GoogleMobileAdsManager::Instance;
  if (!ads) return;
  showOverlay(true);
  log::info("AdManager.ShowVideoAd()");
  // The completion handler of this request.
  ads->ShowRewardedVideo([self = Ref<AdManager>(this), OnWatched = std::move(OnWatched)](RewardedVideoEvent v) {
    AdManager* m = self.get();
    if (m && (v == RewardedVideoEvent::CLOSED || v == RewardedVideoEvent::FAILED || v == RewardedVideoEvent::REWARDED))
      m->showOverlay(false);
    log::info(std::string("AdManager.ShowVideoAdCallback: ") + (v == RewardedVideoEvent::REWARDED ? "True" : "False"));
    if (v == RewardedVideoEvent::REWARDED && OnWatched) OnWatched();
    if (v == RewardedVideoEvent::CLOSED)
      if (GoogleMobileAdsManager* a = GoogleMobileAdsManager::Instance) a->RequestRewardBasedVideoAd();
  });
}

void ShowBanner::start() {
  if (AdManager::SharedManager) AdManager::SharedManager->ShowBanner();
}

void NoBannerInPlay::start() {
  if (AdManager::SharedManager) AdManager::SharedManager->HideBanner();
}

void NoBannerInPlay::update() { start(); }

void RunInterstitialCadence() {
  DataHandler* d = DataHandler::Data;
  AdManager* ads = AdManager::SharedManager;
  if (!d || !ads) return;
  int L = d->currentLevel, P = d->previousAdLevel, R = d->retryCount;
  // The cadence completion handler: the level captured now, reset when the interstitial closes.
  auto completed = [L](InterstitialEvent) {
    // The facade passes on CLOSED only. After a failed load both counters stay as they were, so
    // the next start of the level can try again.
    if (DataHandler* data = DataHandler::Data) {
      data->previousAdLevel = L;
      data->retryCount = 0;
    }
  };
  // Level 8 with P = 5 gives 3 % 3 == 0 and shows; once closed, P is 8 and a restart skips this
  // rule. L >= 5 is needed because level 2 gives -3 % 3 == 0 too.
  if ((L - 5) % 3 == 0 && L >= 5 && L != P) {
    ads->ShowInterstitial(completed);
    return;
  }
  // Level 9 fails the rule above (4 % 3 == 1) but shows here once R reaches 3; closing the ad sets
  // retryCount back to 0.
  if (R >= 3 && L >= 5) ads->ShowInterstitial(completed);
}

void connectAdHooks() {
  play_hooks::levelStartCadence = [] { RunInterstitialCadence(); };
  progress_hooks::showRewardedVideo = [](std::function<void()> onWatched) {
    if (AdManager::SharedManager) AdManager::SharedManager->ShowRewardedVideo(std::move(onWatched));
  };
}

}  // namespace brim
