// A scriptable ad network for the tests: it records every ad made and every load and show, and
// raises exactly the events a test asks for, on the calling (main) thread, through the handlers
// the adapter attached. Nothing loads by itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace brim::test {

class ScriptedAdNetwork final : public ads::AdNetwork {
 public:
  struct Banner final : ads::BannerView {
    int loads = 0;
    bool visible = false;
    std::vector<std::string> testDevices;
    void LoadAd(const ads::AdRequest& r) override {
      ++loads;
      testDevices = r.testDevices;
    }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
  };
  struct Interstitial final : ads::InterstitialAd {
    int loads = 0, shows = 0;
    bool loaded = false, destroyed = false;
    void LoadAd(const ads::AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override {
      ++shows;
      loaded = false;
    }
    void Destroy() override { destroyed = true; }
    // Scripted events.
    void finishLoad() {
      loaded = true;
      if (OnAdLoaded) OnAdLoaded();
    }
    void failLoad(const std::string& why) {
      if (OnAdFailedToLoad) OnAdFailedToLoad(why);
    }
    void open() {
      if (OnAdOpening) OnAdOpening();
    }
    void close() {
      if (OnAdClosed) OnAdClosed();
    }
  };
  struct Video final : ads::RewardBasedVideoAd {
    int loads = 0, shows = 0;
    bool loaded = false;
    std::vector<std::string> units;
    void LoadAd(const ads::AdRequest&, const std::string& unit) override {
      ++loads;
      units.push_back(unit);
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
      ++shows;
      loaded = false;
    }
    void finishLoad() {
      loaded = true;
      if (OnAdLoaded) OnAdLoaded();
    }
    void failLoad(const std::string& why) {
      if (OnAdFailedToLoad) OnAdFailedToLoad(why);
    }
    void open() {
      if (OnAdOpening) OnAdOpening();
    }
    void reward() {
      if (OnAdRewarded) OnAdRewarded("coins", 1);
    }
    void close() {
      if (OnAdClosed) OnAdClosed();
    }
  };

  std::unique_ptr<ads::BannerView> createBanner(const std::string&, ads::AdSize size, ads::AdPosition) override {
    auto b = std::make_unique<Banner>();
    banners.push_back(b.get());
    bannerSize = size;
    return b;
  }
  std::unique_ptr<ads::InterstitialAd> createInterstitial(const std::string&) override {
    auto i = std::make_unique<Interstitial>();
    interstitials.push_back(i.get());
    return i;
  }
  ads::RewardBasedVideoAd& rewardBasedVideo() override { return video; }

  /// The last interstitial made (owned by the adapter; valid until it makes the next one).
  Interstitial* interstitial() { return interstitials.empty() ? nullptr : interstitials.back(); }

  std::vector<Banner*> banners;
  ads::AdSize bannerSize{};
  std::vector<Interstitial*> interstitials;
  Video video;
};

}  // namespace brim::test
