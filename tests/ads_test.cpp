// The ad adapter, the ad facade and the interstitial cadence on the real game headless, with the
// scripted ad network: loads, failures, shows and closes are raised by the test, and reach the
// game through the main loop as the network's real events do.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ads/ad_manager.h"
#include "ads/google_mobile_ads_manager.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"
#include "progress/button_manager.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

// Drives the game's ads from a twelve-level game standing at the level menu, where the adapter and
// the facade already exist. A test makes a request, raises an event on the scripted network, runs
// a frame so that the game receives it, then checks state. The first tests talk to the adapter
// alone, the next go through the facade, and the cadence tests start levels and count the requests
// written to the log. Level number, retry count and last ad level live in the shared data handler,
// so the order of starts within a test matters.
class Ads : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    startWithLevels(12, scenes::kLevelMenu);
    // A fatal failure here keeps the test body from running, which matters because adapter()
    // dereferences the instance unchecked.
    ASSERT_NE(GoogleMobileAdsManager::Instance, nullptr);
    ASSERT_NE(AdManager::SharedManager, nullptr);
  }
  GoogleMobileAdsManager& adapter() { return *GoogleMobileAdsManager::Instance; }
  float music() { return DataHandler::Data->entity().get<AudioSource>()->volume; }
  // The events the adapter reported to a callback, in order.
  template <class E>
  struct Recorder {
    std::vector<E> events;
    // The callback holds a pointer to this recorder, so the recorder must stay in place and
    // outlive every event that can still arrive.
    std::function<void(E)> callback() {
      return [this](E e) { events.push_back(e); };
    }
  };

  // The level scene of level L, started as the level button or a restart starts it.
  ButtonManager* commands() { return named("LevelScreenCommands")->get<ButtonManager>(); }
  // The level number has to be set before the load, since the scene load itself carries no level.
  void startLevel(int level) {
    DataHandler::Data->currentLevel = level;
    load(scenes::kLevelIndex);
  }
  void restart() {
    commands()->Reload();
    run().frames(2);
  }
  void nextLevel() {
    commands()->NextLevel();
    run().frames(2);
  }
  // Counts the interstitial show requests made while `f` runs.
  int interstitialsAsked(const std::function<void()>& f) {
    // The capture opens before `f` runs, so earlier requests are not counted. A request counts
    // even when no interstitial is loaded yet and nothing is shown.
    log::Capture log;
    f();
    int n = 0;
    for (const auto& line : log.lines()) n += line.text == "Show Interstitial" ? 1 : 0;
    return n;
  }
  // The interstitial asked for loads, opens and is closed by the player.
  void closeInterstitial() {
    // Needs a request already waiting: finishing the load is what makes the interstitial show.
    // Each event gets its own frame, because it takes effect only when the main loop runs.
    auto* i = adNetwork().interstitial();
    ASSERT_NE(i, nullptr);
    i->finishLoad();
    run().frame();
    ASSERT_EQ(i->shows, 1);
    i->open();
    run().frame();
    i->close();
    run().frame();
  }
};

// ---------------------------------------------------------------------------------------------
// The adapter

TEST_F(Ads, RewardedVideoLoadsAreRetriedUpToLoadAttemptsThenFailOnce) {
  struct Case {
    int loadAttempts;
    int loads;  // load requests made by one show request
  };
  // With 3 attempts the request loads once, the first two failures each load again and the third
  // reports FAILED. An attempt count of 0 still makes one load, the same as 1.
  for (Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.loadAttempts);
    adapter().loadAttempts = c.loadAttempts;
    Recorder<RewardedVideoEvent> rec;
    auto& v = adNetwork().video;
    // Loads made before this request, by earlier cases too, are taken out by comparing with this
    // count.
    int before = v.loads;
    adapter().ShowRewardedVideo(rec.callback());
    // Five rounds are more than the largest case needs, so an adapter that never gives up ends the
    // loop and fails the check on the event count.
    for (int i = 0; i < 5 && rec.events.empty(); ++i) {
      v.failLoad("No fill");
      run().frame();
    }
    EXPECT_EQ(v.loads - before, c.loads);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0], RewardedVideoEvent::FAILED);
    // As the flag is still set, the second and third cases also check that a new request is
    // carried out in that state.
    EXPECT_TRUE(adapter().IsTryingToShowRewardedVideo()) << "the flag stays after FAILED";
  }
}

TEST_F(Ads, ARewardedVideoShowsAtOnceWhenLoadedAndOnlyOnceWhenItLoadsLater) {
  auto& v = adNetwork().video;
  v.finishLoad();  // the facade's preload
  run().frame();
  EXPECT_EQ(v.shows, 0) << "a preload is not shown";
  Recorder<RewardedVideoEvent> rec;
  adapter().ShowRewardedVideo(rec.callback());
  EXPECT_EQ(v.shows, 1);
  EXPECT_FALSE(adapter().IsTryingToShowRewardedVideo());

  // None loaded: shown as soon as the load finishes, once.
  v.close();
  run().frame();
  adapter().ShowRewardedVideo(rec.callback());
  EXPECT_EQ(v.shows, 1);
  EXPECT_TRUE(adapter().IsTryingToShowRewardedVideo());
  v.finishLoad();
  run().frame();
  EXPECT_EQ(v.shows, 2);
  // The load before this one used up the waiting request, so this one is only a preload and the
  // count stays at 2.
  v.finishLoad();
  run().frame();
  EXPECT_EQ(v.shows, 2);
}

TEST_F(Ads, EventsRaisedOnAnotherThreadReachTheGameOnTheMainLoop) {
  Recorder<RewardedVideoEvent> rec;
  // With a single attempt the first failure is final; with more, it would start another load and
  // nothing would be recorded.
  adapter().loadAttempts = 1;
  adapter().ShowRewardedVideo(rec.callback());
  std::thread worker([&] { adNetwork().video.failLoad("No fill"); });
  // Joining first makes sure the failure has been raised, so an empty recorder means the event is
  // waiting for the main loop and not that it is late.
  worker.join();
  EXPECT_TRUE(rec.events.empty()) << "not run on the network's thread";
  run().frame();
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0], RewardedVideoEvent::FAILED);
}

TEST_F(Ads, AnOpenInterstitialStopsGameTimeAndSilencesTheMusic) {
  Recorder<InterstitialEvent> rec;
  adNetwork().interstitial()->finishLoad();  // the facade's preload
  run().frame();
  adapter().ShowInterstitial(rec.callback());
  auto* first = adNetwork().interstitial();
  EXPECT_EQ(first->shows, 1);
  first->open();
  run().frame();
  EXPECT_EQ(timeScale(), 0);
  EXPECT_EQ(music(), 0);
  float t = gameTime();
  run().seconds(1);
  EXPECT_EQ(gameTime(), t) << "game time stands still";
  first->close();
  run().frame();
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FLOAT_EQ(music(), kMusicVolumeHigh);
  // The scripted object can still be read after the adapter has destroyed it; `destroyed` is only
  // a mark on it.
  EXPECT_TRUE(first->destroyed);
  run().seconds(0.5f);
  EXPECT_GT(gameTime(), t);

  // The second request finds none loaded: a new one is loaded and shown when ready.
  adapter().ShowInterstitial(rec.callback());
  ASSERT_EQ(adNetwork().interstitials.size(), 2u);  // the preload (shown first), this one
  auto* second = adNetwork().interstitial();
  EXPECT_EQ(second->loads, 1);
  EXPECT_EQ(second->shows, 0);
  second->finishLoad();
  run().frame();
  EXPECT_EQ(second->shows, 1);
  // LOADED appears once, for the second interstitial: the preload finished before this callback
  // was handed over.
  std::vector<InterstitialEvent> expected{InterstitialEvent::OPENED, InterstitialEvent::CLOSED,
                                          InterstitialEvent::LOADED};
  EXPECT_EQ(rec.events, expected);
}

TEST_F(Ads, TheBannerIsCreatedOnceAndShownAfterALateLoad) {
  adapter().ShowBanner();
  ASSERT_EQ(adNetwork().banners.size(), 1u);
  auto* banner = adNetwork().banners[0];
  EXPECT_EQ(banner->loads, 1);
  EXPECT_EQ(adNetwork().bannerSize.width, 320);
  EXPECT_EQ(adNetwork().bannerSize.height, 50);
  EXPECT_EQ(banner->testDevices, std::vector<std::string>{device::uniqueId()});
  EXPECT_TRUE(banner->visible);
  adapter().HideBanner();
  EXPECT_FALSE(banner->visible);
  adapter().ShowBanner();
  EXPECT_EQ(adNetwork().banners.size(), 1u);
  EXPECT_EQ(banner->loads, 1) << "the same banner, no new load";
  EXPECT_TRUE(banner->visible);
  adapter().HideBanner();
  log::Capture log;
  // The load event is raised by hand while the banner is hidden, to check that the late load
  // overrides the hide.
  banner->OnAdLoaded();
  run().frame();
  EXPECT_TRUE(banner->visible) << "a banner whose load finishes after a hide still shows";
  EXPECT_TRUE(log.has("Banner Loaded"));
}

// ---------------------------------------------------------------------------------------------
// The facade

TEST_F(Ads, AWatchedVideoRewardsOnceAndAsksForTheNext) {
  Entity* overlay = AdManager::SharedManager->preloader.get();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->activeSelf());
  struct Case {
    const char* what;
    bool watched;
  };
  // Both cases run on the same facade, so the second also checks that the first left the overlay
  // hidden and the next video loading.
  for (Case c : {Case{"watched", true}, Case{"closed early", false}}) {
    SCOPED_TRACE(c.what);
    auto& v = adNetwork().video;
    int watched = 0;
    log::Capture log;
    AdManager::SharedManager->ShowRewardedVideo([&] { ++watched; });
    EXPECT_TRUE(overlay->activeSelf()) << "the waiting overlay while the video is fetched";
    v.finishLoad();
    run().frame();
    v.open();
    run().frame();
    EXPECT_TRUE(overlay->activeSelf()) << "it stays under the playing video";
    EXPECT_EQ(music(), 0) << "silenced while the video plays";
    EXPECT_EQ(timeScale(), 1) << "a video does not stop game time";
    // Read while the video is open, so the one extra load checked below can only come from the
    // close.
    int loads = v.loads;
    // The reward comes before the close and both arrive in the same frame, so the facade must keep
    // the two apart.
    if (c.watched) v.reward();
    v.close();
    run().frame();
    EXPECT_FLOAT_EQ(music(), kMusicVolumeHigh);
    EXPECT_EQ(watched, c.watched ? 1 : 0);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(v.loads, loads + 1) << "the next video is requested on CLOSED";
    EXPECT_EQ(log.has("AdManager.ShowVideoAdCallback: True"), c.watched);
    // This line is logged in both cases, so it does not by itself mean that the video was closed
    // early.
    EXPECT_TRUE(log.has("AdManager.ShowVideoAdCallback: False"));
  }
}

TEST_F(Ads, OnlyTheFirstFacadeAndAdapterSurvive) {
  AdManager* first = AdManager::SharedManager;
  GoogleMobileAdsManager* adapterFirst = GoogleMobileAdsManager::Instance;
  load(scenes::kStart);
  EXPECT_EQ(AdManager::SharedManager, first);
  EXPECT_EQ(GoogleMobileAdsManager::Instance, adapterFirst);
  // Equal pointers alone would not reveal a second copy left in the engine, so the components are
  // counted too.
  EXPECT_EQ(engine().findComponents<AdManager>().size(), 1u);
  EXPECT_EQ(engine().findComponents<GoogleMobileAdsManager>().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The cadence

TEST_F(Ads, LevelFiveShowsOnceThenSixAndSevenNoneAndEightOne) {
  EXPECT_EQ(interstitialsAsked([&] { startLevel(5); }), 1);
  closeInterstitial();
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 5);
  // Two restarts stay one short of the three that bring an interstitial by the retry rule, and the
  // moves to levels 6 and 7 must not count as the third.
  EXPECT_EQ(interstitialsAsked([&] { restart(); }), 0);
  EXPECT_EQ(interstitialsAsked([&] { restart(); }), 0);
  EXPECT_EQ(interstitialsAsked([&] { nextLevel(); }), 0);  // 6
  EXPECT_EQ(interstitialsAsked([&] { nextLevel(); }), 0);  // 7
  EXPECT_EQ(interstitialsAsked([&] { nextLevel(); }), 1);  // 8
}

TEST_F(Ads, LevelsOneToFourNeverShowOne) {
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(level);
    // Far above the three restarts the retry rule needs, so only the low level number can hold the
    // interstitial back.
    DataHandler::Data->retryCount = 7;
    EXPECT_EQ(interstitialsAsked([&] { startLevel(level); }), 0);
  }
}

TEST_F(Ads, TheFourthStartAfterThreeRestartsShowsOne) {
  startLevel(6);
  EXPECT_EQ(interstitialsAsked([&] { restart(); restart(); }), 0);
  // Counting starts of level 6: the first start, two restarts without a request, then this third
  // restart, the fourth start, asks. Once it closes the count is back at 0.
  EXPECT_EQ(interstitialsAsked([&] { restart(); }), 1);
  closeInterstitial();
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 6);
  EXPECT_EQ(DataHandler::Data->retryCount, 0);

  // Level 8 after its own interstitial: the level rule is spent, the retry rule still counts.
  startLevel(8);
  closeInterstitial();
  ASSERT_EQ(DataHandler::Data->previousAdLevel, 8);
  // The interstitial at level 8 restarts the count as well, so two restarts again ask for nothing
  // and the third does.
  EXPECT_EQ(interstitialsAsked([&] { restart(); restart(); }), 0);
  EXPECT_EQ(interstitialsAsked([&] { restart(); }), 1);
}

TEST_F(Ads, AFailedInterstitialIsTriedAgainAtTheRestart) {
  EXPECT_EQ(interstitialsAsked([&] { startLevel(5); }), 1);
  Entity* overlay = AdManager::SharedManager->preloader.get();
  EXPECT_TRUE(overlay->activeSelf());
  adNetwork().interstitial()->failLoad("No fill");
  run().frame();
  EXPECT_FALSE(overlay->activeSelf());
  // A failure does not record the level, so the level rule is still open and the restart asks
  // again. After an interstitial that was shown and closed, a restart of level 5 asks for none.
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 0);
  EXPECT_EQ(interstitialsAsked([&] { restart(); }), 1);
}

}  // namespace
