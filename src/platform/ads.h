// The ad network: banner views, interstitial ads and the rewarded video, as a mobile ads SDK
// offers them. The game's ad adapter (ads/google_mobile_ads_manager.h) is its only user.
//
// Backed by the desktop network of ads_desktop.cpp (there is no mobile ads SDK on Linux): it
// paints house ads of its own on canvases above the game, a 320 x 50 strip (scaled to the canvas)
// at the bottom for the banner, a full-screen card with a close control after a countdown for the
// interstitial, and a few seconds of animated content with a progress bar for the rewarded video,
// which earns its reward only when watched to the end. Loads take `Settings::adLoadDelay` seconds
// and fill with the chance `Settings::adFillRate`; an unfilled load fails with
// `Settings::adFailureMessage`. Tests install a scriptable network of the same interface.
//
// Notes: load results are raised on a worker thread of the network; what the player does with
// a shown ad (open, reward, close) is raised on the main thread. Handlers must therefore hand
// the event over to the main loop themselves (Engine::post) before touching game state. Set the
// handlers before the first load; a load uses the handlers set at that moment.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

namespace brim::ads {

/// A request for an ad; it may name test devices by identifier.
struct AdRequest {
  std::vector<std::string> testDevices;  ///< device identifiers that get test ads
  /// Adds a test device and returns the request (builder style).
  AdRequest& addTestDevice(std::string id) {
    testDevices.push_back(std::move(id));
    return *this;
  }
};

/// Size of a banner in device-independent pixels.
struct AdSize {
  int width = 320;  ///< dp across
  int height = 50;  ///< dp down
};
/// The standard banner size, 320 x 50.
inline constexpr AdSize kBannerSize{320, 50};

/// Where a banner sits on the screen.
enum class AdPosition { Bottom, Top };

/// A banner view: loaded once, shown and hidden at will.
class BannerView {
 public:
  virtual ~BannerView() = default;
  std::function<void()> OnAdLoaded;  ///< the banner has an ad (any thread)
  std::function<void(std::string message)> OnAdFailedToLoad;  ///< no ad; the network's reason (any thread)
  /// Starts loading an ad.
  virtual void LoadAd(const AdRequest& request) = 0;
  /// Makes the view visible (it shows the ad once one has loaded).
  virtual void Show() = 0;
  /// Hides the view.
  virtual void Hide() = 0;
};

/// One interstitial ad: load it, show it once, destroy it.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  std::function<void()> OnAdLoaded;  ///< finished loading (any thread)
  std::function<void(std::string message)> OnAdFailedToLoad;  ///< failed to load (any thread)
  std::function<void()> OnAdOpening;  ///< covers the screen (main thread)
  std::function<void()> OnAdClosed;  ///< the player closed it (main thread)
  /// Starts loading.
  virtual void LoadAd(const AdRequest& request) = 0;
  /// Whether it has loaded and was neither shown nor destroyed.
  virtual bool IsLoaded() const = 0;
  /// Covers the screen with the ad (only when loaded).
  virtual void Show() = 0;
  /// Gives the ad up; it never counts as loaded again.
  virtual void Destroy() = 0;
};

/// The network's single shared rewarded video.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  std::function<void()> OnAdLoaded;  ///< a video is ready (any thread)
  std::function<void(std::string message)> OnAdFailedToLoad;  ///< no video (any thread)
  std::function<void()> OnAdOpening;  ///< the video covers the screen (main thread)
  std::function<void()> OnAdStarted;  ///< the video began to play (main thread)
  std::function<void(std::string type, double amount)> OnAdRewarded;  ///< watched to the end (main thread)
  std::function<void()> OnAdClosed;  ///< the player closed it (main thread)
  std::function<void()> OnAdLeavingApplication;  ///< the player followed the ad out (main thread)
  /// Starts loading a video for this ad unit.
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  /// Whether a video is ready to show.
  virtual bool IsLoaded() const = 0;
  /// Plays the loaded video.
  virtual void Show() = 0;
};

/// The ad network (the SDK).
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  /// A new banner view for an ad unit, of a size, at a screen position.
  virtual std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  /// A new interstitial for an ad unit.
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  /// The shared rewarded video (lives as long as the network).
  virtual RewardBasedVideoAd& rewardBasedVideo() = 0;
};

/// Pictures the desktop network shows in its house ads; empty ones get a plain coloured card.
struct HouseAdArt {
  Texture banner;        ///< the banner strip, about 6.4 : 1
  Texture interstitial;  ///< the interstitial card, about 3 : 4
  Texture video;         ///< the picture the rewarded video animates, square
};

/// The network in use: the one installed by setNetwork, else the desktop network.
AdNetwork& network();
/// Installs a network (tests install a scriptable one); nullptr goes back to the desktop network.
void setNetwork(std::unique_ptr<AdNetwork> n);
/// Sets the pictures of the desktop network's house ads (the game paints them).
void setHouseAdArt(HouseAdArt art);
/// A new desktop network (what network() uses when none is installed).
std::unique_ptr<AdNetwork> makeDesktopNetwork();

}  // namespace brim::ads
