// The rewards and the ads end to end, headless, through the pointer, on the desktop ad network
// (real worker-thread loads, house ads on screen): a fresh player opens the game, takes the day's
// free spin and wins its prize, plays level 1 with the hint the prize paid for, and on a replay,
// with nothing left to pay with, gets the hint by watching a rewarded video to the end; closing
// the video early grants nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/settings.h"
#include "play/glass.h"
#include "progress_fixture.h"
#include "rewards/spin_wheel.h"
#include "state/keys.h"
#include "tools/stroke_player.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

class RewardsEndToEnd : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Settings s = settings();
    s.adLoadDelay = 0;
    s.adVideoSeconds = 2;
    s.adCloseSeconds = 0.5f;
    overrideSettings(s);
    ads::setNetwork(ads::makeDesktopNetwork());
  }
  void TearDown() override {
    GameFixture::TearDown();
    resetSettings();
  }
  bool shown(const char* name) {
    Entity* e = named(name);
    return e && e->activeInHierarchy() && e->alive();
  }
  std::string text(Entity* e) { return e->getInChildren<Label>()->text(); }
  bool hintsShown() {
    if (!GlassFill::instance || GlassFill::instance->Hints.empty()) return false;
    for (auto& h : GlassFill::instance->Hints)
      if (!h.get() || !h.get()->activeSelf()) return false;
    return true;
  }
  void toLevelOne() {
    tap(named("PlayButton"));
    run().frames(2);
    ASSERT_EQ(engine().activeScene().name, scenes::kLevelMenu);
    tap(named("LevelContainer")->findChild("1"));
    run().frames(2);
    ASSERT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  }
  // Runs frames until `done` holds: the network's loads finish on its own thread in real time,
  // so the bound is real seconds (virtual frames run far faster).
  bool untilReal(const std::function<bool()>& done, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      run().frame();
    }
    return true;
  }
  // The hint button asks for a video; the desktop network loads it on its thread and plays it.
  void videoOnScreen() { ASSERT_TRUE(untilReal([&] { return shown("AdVideo"); })) << "the video never came"; }
};

TEST_F(RewardsEndToEnd, FreeSpinPrizeHintThenAHintForAVideoWatchedToTheEnd) {
  startGame();
  ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
  run().frames(3);
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 1);
  EXPECT_TRUE(untilReal([&] { return shown("AdBanner"); })) << "the banner strip at the bottom";

  // The day's free spin, landing on the one-hint sector (the seed decides).
  tap(named("FreeSpinButton"));
  ASSERT_TRUE(named("FreeSpinPanel")->activeSelf());
  uint64_t seed = 1;
  for (;; ++seed) {
    device::Random r(seed);
    r.rangeInt(3, 6);
    if (drawSector(r, 6) == 5) break;
  }
  device::seedRandom(seed);
  tap(named("SpinButton"));
  SpinWheel* wheel = named("Wheel")->get<SpinWheel>();
  ASSERT_TRUE(run().until([&] { return !wheel->spinning; }, 8));
  run().frames(2);
  EXPECT_EQ(text(named("ShowText")), "You have recieved 1 hint");
  EXPECT_EQ(prefs().getInt(keys::HintCount), 1);
  EXPECT_EQ(text(named(kHintsToShowName)), "1");
  EXPECT_EQ(text(named("HintsPill")->findChild("Value")), "1") << "the overlay shows the prize";
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 0);
  tap(named("SpinBack"));

  // Level 1, with the hint the prize paid for; played by its line and won. The banner would
  // cover the glass: it is gone while the level plays.
  toLevelOne();
  run().frames(2);
  EXPECT_FALSE(shown("AdBanner")) << "no banner over the play area";
  tap(named("HintButton"));
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(prefs().getInt(keys::HintCount), 0);
  StrokePlayer player(run());
  PlayResult result = player.play(levelHintPoints(DataHandler::Data->jsonStr, 1));
  ASSERT_EQ(result.outcome, "won") << result.json();
  Entity* panel = named("Canvas")->child(kLevelCompletePanelIndex);
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_TRUE(run().until([&] { return shown("FreeSpinButton"); }, 2)) << "the free spin after the win";

  // Back home and level 1 again: no hints, 50 coins, so the hint costs a video.
  tap(panel->findChild("HomeButton"));
  run().frames(3);
  ASSERT_EQ(engine().activeScene().name, scenes::kMainMenu);
  EXPECT_TRUE(shown("AdBanner")) << "the main menu shows the banner again";
  toLevelOne();
  ASSERT_EQ(prefs().getInt(keys::Coins), 50);
  tap(named("HintButton"));
  videoOnScreen();
  run().seconds(1);
  tap(named("AdClose"));  // before the end
  run().frames(3);
  EXPECT_FALSE(shown("AdVideo"));
  EXPECT_FALSE(hintsShown()) << "a video closed early grants nothing";
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 0);

  tap(named("HintButton"));
  videoOnScreen();
  ASSERT_TRUE(run().until([&] { return shown("AdCaption") && text(named("AdCaption")).starts_with("Reward earned"); }, 5));
  run().frames(2);
  tap(named("AdClose"));
  run().frames(3);
  EXPECT_FALSE(shown("AdVideo"));
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 1);
  EXPECT_EQ(prefs().getInt(keys::Coins), 50);
  EXPECT_EQ(prefs().getInt(keys::HintCount), 0);
}

}  // namespace

namespace {

// The desktop network's interstitial at level 5: it covers the screen, the game stands still, the
// close control comes after the countdown, and closing it lets the level go on. A network that
// does not fill reports its failure message and the level starts without an ad.
TEST_F(RewardsEndToEnd, TheInterstitialHouseAdCoversLevelFiveUntilClosed) {
  startGame();
  DataHandler::Data->currentLevel = 5;
  engine().loadScene(scenes::kLevelIndex);
  run().frames(2);
  ASSERT_TRUE(untilReal([&] { return shown("AdInterstitial"); })) << "the interstitial never came";
  run().frames(2);
  EXPECT_EQ(timeScale(), 0);
  EXPECT_TRUE(shown("AdCard"));
  EXPECT_FALSE(shown("AdClose")) << "not before the countdown";
  float t = gameTime();
  run().seconds(0.6f);
  EXPECT_EQ(gameTime(), t);
  ASSERT_TRUE(shown("AdClose"));
  tap(named("AdClose"));
  run().frames(3);
  EXPECT_FALSE(shown("AdInterstitial"));
  EXPECT_EQ(timeScale(), 1);
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 5);
  run().seconds(0.5f);
  EXPECT_GT(gameTime(), t);

  // No fill: the failure message is logged and nothing covers level 8.
  Settings s = settings();
  s.adFillRate = 0;
  s.adFailureMessage = "No ad to show";
  overrideSettings(s);
  log::Capture log;
  DataHandler::Data->currentLevel = 8;
  engine().loadScene(scenes::kLevelIndex);
  run().frames(2);
  ASSERT_TRUE(untilReal([&] { return log.has("HandleInterstitialFailedToLoad: No ad to show"); }));
  run().frames(2);
  EXPECT_FALSE(shown("AdInterstitial"));
  EXPECT_EQ(timeScale(), 1);
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 5);
}

}  // namespace

namespace {

// A banner whose load finishes after the player has already gone into a level shows itself (the
// network's rule); the level keeps it hidden, so the strip never covers the glass.
TEST_F(RewardsEndToEnd, ABannerThatLoadsDuringALevelStaysHidden) {
  Settings s = settings();
  s.adLoadDelay = 0.5f;
  overrideSettings(s);
  ads::setNetwork(ads::makeDesktopNetwork());
  log::Capture log;
  startGame();
  ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
  run().frames(1);  // the main menu asked for the banner; it is still loading
  toLevelOne();
  bool loaded = untilReal([&] { return log.has("Banner Loaded"); }, 10);
  ASSERT_TRUE(loaded) << "the banner never loaded";
  run().frames(3);
  EXPECT_FALSE(shown("AdBanner")) << "no banner over the play area";
}

}  // namespace
