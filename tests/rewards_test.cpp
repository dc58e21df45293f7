// The prize wheel, its panel commands and the free-spin button, and the daily first-open check,
// on the real game headless: the main menu's wheel panel through the pointer, rewarded videos
// from the scripted ad network, the device clock fixed by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <string>

#include "ads/google_mobile_ads_manager.h"
#include "platform/device.h"
#include "platform/lifecycle.h"
#include "platform/log.h"
#include "play/play_hooks.h"
#include "progress/button_manager.h"
#include "progress_fixture.h"
#include "rewards/app_controller.h"
#include "rewards/spin_wheel.h"
#include "state/keys.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

using Clock = std::chrono::system_clock;

// A local date and time as a moment of the device clock (whatever the test machine's time zone).
Clock::time_point local(int year, int month, int day, int hour = 12, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm));
}

class Rewards : public GameFixture {
 protected:
  void TearDown() override {
    device::setClockOverride(std::nullopt);
    GameFixture::TearDown();
  }

  // From the start scene to the main menu with its overlay.
  void openMainMenu() {
    startGame();
    ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
    run().frames(3);
  }
  Entity* panel() { return named("FreeSpinPanel"); }
  bool shown(const char* name) {
    Entity* e = named(name);
    return e && e->activeInHierarchy();
  }
  std::string text(const char* name) { return named(name)->getInChildren<Label>()->text(); }
  SpinWheel* wheel() { return named("Wheel")->get<SpinWheel>(); }
  // The scripted network's rewarded video: loaded, then shown by the pending request.
  void watchVideo(bool toTheEnd) {
    auto& v = adNetwork().video;
    v.finishLoad();
    run().frames(2);
    ASSERT_GE(v.shows, 1);
    v.open();
    if (toTheEnd) v.reward();
    v.close();
    run().frames(2);
  }
  void spinToTheEnd() {
    ASSERT_TRUE(run().until([&] { return !wheel()->spinning; }, 8));
    run().frame();
  }
};

TEST_F(Rewards, TheFirstOpenOfTheDayIsFreeThenEachOpeningAndSpinCostsAVideo) {
  openMainMenu();
  ASSERT_EQ(prefs().getInt(keys::FirstOpen), 1) << "the daily check of a fresh install";
  EXPECT_FALSE(panel()->activeSelf());

  // Free: the panel opens at once with the spin button, no video asked for.
  tap(named("FreeSpinButton"));
  EXPECT_TRUE(panel()->activeSelf());
  EXPECT_EQ(adNetwork().video.shows, 0);
  EXPECT_TRUE(shown("SpinButton"));
  EXPECT_FALSE(shown("SpinAgain"));
  // Closed without spinning, it opens free again.
  tap(named("SpinBack"));
  EXPECT_FALSE(panel()->activeSelf());
  tap(named("FreeSpinButton"));
  EXPECT_TRUE(panel()->activeSelf());
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 1);

  // One press, one spin: the spin button and the back button hide while the wheel turns.
  tap(named("SpinButton"));
  EXPECT_TRUE(wheel()->spinning);
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 0);
  EXPECT_FALSE(shown("SpinButton"));
  EXPECT_FALSE(shown("SpinBack"));
  Vec2 where = centreOf(named("SpinButton"));
  input().pressPointer(where);
  run().frame();
  input().releasePointer(where);
  run().frame();
  spinToTheEnd();
  EXPECT_TRUE(shown("SpinAgain"));
  EXPECT_TRUE(shown("SpinBack"));
  EXPECT_NE(text("ShowText"), "");

  // Another spin needs a video: closed early, the spin-again button stays.
  tap(named("SpinAgain"));
  watchVideo(false);
  EXPECT_TRUE(shown("SpinAgain"));
  EXPECT_FALSE(shown("SpinButton"));
  EXPECT_NE(text("ShowText"), "");
  // Watched to the end: the spin button is back and the message cleared.
  tap(named("SpinAgain"));
  watchVideo(true);
  EXPECT_FALSE(shown("SpinAgain"));
  EXPECT_TRUE(shown("SpinButton"));
  EXPECT_EQ(text("ShowText"), "");

  // The panel closed, opening it again costs a video; unwatched, it stays closed.
  tap(named("SpinBack"));
  tap(named("FreeSpinButton"));
  EXPECT_FALSE(panel()->activeSelf());
  watchVideo(false);
  EXPECT_FALSE(panel()->activeSelf());
  tap(named("FreeSpinButton"));
  watchVideo(true);
  EXPECT_TRUE(panel()->activeSelf());
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 0);
}

TEST_F(Rewards, AThreeTurnSpinLastsFiveAndAHalfSecondsAndStopsOnItsSector) {
  openMainMenu();
  tap(named("FreeSpinButton"));
  // A seed whose first draw is three turns.
  uint64_t seed = 1;
  while (device::Random(seed).rangeInt(3, 6) != 3) ++seed;
  device::seedRandom(seed);
  SpinWheel* w = wheel();
  ASSERT_EQ(w->anglePerItem, 60.0f);
  named("Wheel")->setLocalEuler({0, 0, 123});  // wherever it stood before
  float started = gameTime();
  tap(named("SpinButton"));
  ASSERT_EQ(w->randomTime, 3);
  float lastAngle = 0;
  while (w->spinning && gameTime() - started < 8) {
    float z = named("Wheel")->localEuler().z;
    EXPECT_GE(z, lastAngle - 1e-3f) << "the wheel only turns forward";
    lastAngle = z;
    run().frame();
  }
  EXPECT_NEAR(gameTime() - started, 5.5f, 0.05f);
  EXPECT_FLOAT_EQ(named("Wheel")->localEuler().z, 1080.0f + w->itemNumber * 60.0f);
}

TEST_F(Rewards, ThePrizeTablePaysWithItsExactMessages) {
  struct Case {
    int value;
    const char* message;
    const char* key;
    int added;
    const char* display;
  };
  const Case cases[] = {
      {150, "You have recieved 150 coins", keys::Coins, 150, kCoinToShowName},
      {50, "You have recieved 50 coins", keys::Coins, 50, kCoinToShowName},
      {3, "You have recieved 3 hints", keys::HintCount, 3, kHintsToShowName},
      {200, "You have recieved 200 coins", keys::Coins, 200, kCoinToShowName},
      {100, "You have recieved 100 coins", keys::Coins, 100, kCoinToShowName},
      {1, "You have recieved 1 hint", keys::HintCount, 1, kHintsToShowName},
      {7, "", nullptr, 0, nullptr},
  };
  openMainMenu();
  tap(named("FreeSpinButton"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    prefs().setInt(keys::Coins, 40);
    prefs().setInt(keys::HintCount, 2);
    SpinWheel* w = wheel();
    w->prize.assign(6, c.value);
    w->t->setText("");
    log::Capture log;
    w->callSpin();
    spinToTheEnd();
    EXPECT_TRUE(log.has("Prize: " + std::to_string(c.value)));
    EXPECT_EQ(text("ShowText"), c.message);
    EXPECT_EQ(prefs().getInt(keys::Coins), 40 + (c.key == keys::Coins ? c.added : 0));
    EXPECT_EQ(prefs().getInt(keys::HintCount), 2 + (c.key == keys::HintCount ? c.added : 0));
    if (c.display) {
      EXPECT_EQ(text(c.display), std::to_string(prefs().getInt(c.key)));
    }
    EXPECT_TRUE(shown("SpinAgain")) << "the buttons come back whatever the prize";
    EXPECT_TRUE(shown("SpinBack"));
  }
}

TEST(PrizeWheelDraw, SectorsTwoAndThreeAreRare) {
  struct Case {
    int sectors;
    double rare, common;  // chance of each rare sector, of each other sector
  };
  for (Case c : {Case{6, 1.0 / 54, 13.0 / 54}, Case{8, 1.0 / 128, 21.0 / 128}}) {
    SCOPED_TRACE(c.sectors);
    device::Random rng(42);
    const int draws = 200000;
    std::map<int, int> count;
    for (int i = 0; i < draws; ++i) ++count[drawSector(rng, c.sectors)];
    for (int s = 0; s < c.sectors; ++s) {
      double p = (s == 2 || s == 3) ? c.rare : c.common;
      double sd = std::sqrt(draws * p * (1 - p));
      EXPECT_NEAR(count[s], draws * p, 5 * sd) << "sector " << s;
    }
  }
}

TEST_F(Rewards, TheFreeSpinButtonShowsOneSecondAfterAWin) {
  startWithLevels(3, scenes::kLevelMenu);
  DataHandler::Data->currentLevel = 1;
  load(scenes::kLevelIndex);
  Entity* free = named("FreeSpinButton");
  ASSERT_NE(free, nullptr);
  EXPECT_FALSE(free->activeSelf());
  play_hooks::call(play_hooks::showFreeSpin);  // what the level-complete step calls
  run().seconds(0.9f);
  EXPECT_FALSE(free->activeSelf()) << "not at once";
  run().seconds(0.2f);
  EXPECT_TRUE(free->activeSelf());
  // It opens the level scene's own wheel panel.
  prefs().setInt(keys::FirstOpen, 1);
  Entity* panelEntity = named("LevelComplete");
  panelEntity->setActive(true);
  tap(free);
  EXPECT_TRUE(panel()->activeSelf());
}

// ---------------------------------------------------------------------------------------------
// The daily check

TEST_F(Rewards, TheDailyCheckGrantsOneFreeSpinPerCalendarDay) {
  struct Case {
    const char* what;
    std::string stored;  // "lastOpenDate" before the start ("" = fresh install)
    Clock::time_point now;
    int firstOpenBefore;
    bool newDay;
  };
  const std::string march7 = storedDayText(local(2025, 3, 7));
  const Case cases[] = {
      {"fresh install", "", local(2025, 3, 7, 9), 0, true},
      {"same day, spin used", march7, local(2025, 3, 7, 23, 59), 0, false},
      {"next day just after midnight", march7, local(2025, 3, 8, 0, 1), 0, true},
      {"a week later", march7, local(2025, 3, 14, 18), 0, true},
      {"clock set back", march7, local(2025, 3, 5, 12), 0, false},
      {"a text of another form (another locale)", "07.03.2025 00:00:00", local(2025, 3, 7, 10), 0, true},
      {"garbage", "yesterday", local(2025, 3, 7, 10), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().deleteAll();
    if (!c.stored.empty()) prefs().setString(keys::LastOpenDate, c.stored);
    prefs().setInt(keys::FirstOpen, c.firstOpenBefore);
    device::setClockOverride(c.now);
    newEngine();
    openMainMenu();
    EXPECT_EQ(prefs().getInt(keys::FirstOpen), c.newDay ? 1 : 0);
    EXPECT_EQ(prefs().getString(keys::LastOpenDate), c.newDay ? storedDayText(c.now) : c.stored);
  }
  // The stored form is local midnight in one fixed form, whatever the locale.
  EXPECT_EQ(march7, "03/07/2025 00:00:00");
}

TEST_F(Rewards, ResumingAfterMidnightGrantsTheNewDaysSpin) {
  device::setClockOverride(local(2025, 3, 7, 23, 50));
  openMainMenu();
  ASSERT_EQ(prefs().getInt(keys::FirstOpen), 1);
  prefs().setInt(keys::FirstOpen, 0);  // the day's spin used
  lifecycle::notifyPause(true);
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 0) << "still the same day";
  device::setClockOverride(local(2025, 3, 8, 0, 5));
  lifecycle::notifyPause(false);
  EXPECT_EQ(prefs().getInt(keys::FirstOpen), 1);
  EXPECT_EQ(prefs().getString(keys::LastOpenDate), "03/08/2025 00:00:00");
}

TEST(DailyCheckDays, CountsCalendarDaysBetweenMidnights) {
  EXPECT_EQ(daysSinceStoredDay("03/07/2025 00:00:00", local(2025, 3, 7, 23, 59)), 0);
  EXPECT_EQ(daysSinceStoredDay("03/07/2025 00:00:00", local(2025, 3, 8, 0, 1)), 1);
  EXPECT_EQ(daysSinceStoredDay("12/31/2024 00:00:00", local(2025, 1, 7)), 7);
  // Across the change to summer time (a 23-hour day in many zones): still one day.
  EXPECT_EQ(daysSinceStoredDay("03/30/2025 00:00:00", local(2025, 3, 31, 0, 30)), 1);
  EXPECT_EQ(daysSinceStoredDay("03/09/2025 00:00:00", local(2025, 3, 5)), -4);
  EXPECT_EQ(daysSinceStoredDay("2025-03-07", local(2025, 3, 7)), std::nullopt);
}

}  // namespace
