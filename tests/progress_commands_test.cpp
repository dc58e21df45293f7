// The level screen's commands in the real level scene and menus: the starting grant, the hint paid
// with a hint, with coins or with a video (and free again on a retry), the hint badges, retry and
// next level with the reward gate, home, close, the overlay, and the sound settings with the music
// player on the data holder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "level_data/level_database.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "play/glass.h"
#include "play/play_hooks.h"
#include "progress/button_manager.h"
#include "state/keys.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

class ProgressCommands : public GameFixture {
 protected:
  // Starts the game and plays `level` of the built-in database.
  void playLevel(int level) {
    DataHandler* d = startGame();
    ASSERT_NE(d, nullptr);
    ASSERT_GE(d->maxLevel, level);
    d->currentLevel = level;
    load(scenes::kLevelIndex);
    ASSERT_NE(GlassFill::instance, nullptr);
    ASSERT_FALSE(GlassFill::instance->Hints.empty());
  }
  ButtonManager* commands() { return named("LevelScreenCommands")->get<ButtonManager>(); }
  bool hintsShown() {
    for (auto& h : GlassFill::instance->Hints)
      if (!h || !h->activeSelf()) return false;
    return true;
  }
  // Which badge of the hint button shows (-1 when not exactly one).
  int badge() {
    auto* refs = HintsButtonReferences::Instance;
    int shown = -1, count = 0;
    for (int i = 0; i < 3; ++i)
      if (refs->hintType[static_cast<std::size_t>(i)]->activeSelf()) {
        shown = i;
        ++count;
      }
    return count == 1 ? shown : -1;
  }
  std::string text(const char* name) { return named(name)->get<Label>()->text(); }
  // A control of the level screen's HUD (the level-complete panel has buttons of the same names).
  Entity* hud(const char* name) { return named("Canvas")->findChild(name); }
};

TEST_F(ProgressCommands, StartingGrantIsMadeOnce) {
  startGame();
  load(scenes::kMainMenu);
  EXPECT_EQ(prefs().getInt(keys::Coins), 50);
  EXPECT_EQ(prefs().getInt(keys::HintCount), 0);
  EXPECT_EQ(prefs().getInt(keys::CoinState), 1);
  prefs().setInt(keys::Coins, 7);
  prefs().setInt(keys::HintCount, 2);
  load(scenes::kLevelMenu);
  EXPECT_EQ(prefs().getInt(keys::Coins), 7);
  EXPECT_EQ(prefs().getInt(keys::HintCount), 2);
}

TEST_F(ProgressCommands, HintPaidWithAnOwnedHint) {
  prefs().setInt(keys::CoinState, 1);
  prefs().setInt(keys::HintCount, 2);
  prefs().setInt(keys::Coins, 500);
  playLevel(1);
  EXPECT_EQ(badge(), 0);
  EXPECT_EQ(text("HintCountText"), "2");
  EXPECT_FALSE(hintsShown());

  tap(hud("HintButton"));
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(prefs().getInt(keys::HintCount), 1);
  EXPECT_EQ(prefs().getInt(keys::Coins), 500);
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 1);
  EXPECT_EQ(commands()->hintState(), 1);
  EXPECT_EQ(text("HintCountText"), "1");

  // A second tap on the same level (same scene load) charges nothing more.
  tap(hud("HintButton"));
  EXPECT_EQ(prefs().getInt(keys::HintCount), 1);
}

TEST_F(ProgressCommands, HintPaidWithHundredCoins) {
  prefs().setInt(keys::CoinState, 1);
  prefs().setInt(keys::Coins, 100);
  playLevel(2);
  EXPECT_EQ(badge(), 1);
  tap(hud("HintButton"));
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(prefs().getInt(keys::Coins), 0);
  EXPECT_EQ(text("CoinCount"), "0");
  EXPECT_EQ(badge(), 2);
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 2);
}

TEST_F(ProgressCommands, HintWithoutHintsOrCoinsAsksForAVideo) {
  playLevel(1);  // fresh store: 50 coins, no hints
  EXPECT_EQ(badge(), 2);
  {
    // No ad facade connected: nothing is granted, and the log says so.
    progress_hooks::showRewardedVideo = nullptr;
    log::Capture log;
    tap(hud("HintButton"));
    EXPECT_TRUE(log.has(progress_hooks::kNoRewardedVideoLog));
    EXPECT_FALSE(hintsShown());
    EXPECT_EQ(commands()->hintState(), 0);
    EXPECT_EQ(DataHandler::Data->previousHintLevel, 0);
  }
  // A provider that reports the reward as earned: the hint is shown and granted, free of charge.
  int asked = 0;
  progress_hooks::showRewardedVideo = [&](std::function<void()> onWatched) {
    ++asked;
    onWatched();
  };
  tap(hud("HintButton"));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(commands()->hintState(), 1);
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 1);
  EXPECT_EQ(prefs().getInt(keys::Coins), 50);
}

// A level whose hint line is empty (a downloaded database can hold one) sells no hint, whichever
// way it would be paid.
TEST_F(ProgressCommands, AnEmptyHintLineIsNeitherSoldNorOffered) {
  struct Case {
    const char* what;
    int hints, coins;
  };
  const Case cases[] = {{"an owned hint", 2, 0}, {"coins", 0, 300}, {"a video", 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().deleteAll();
    prefs().setInt(keys::CoinState, 1);
    prefs().setInt(keys::HintCount, c.hints);
    prefs().setInt(keys::Coins, c.coins);
    newEngine();
    DataHandler* d = startGame();
    ASSERT_NE(d, nullptr);
    AllLevelData db = *parseLevelDatabase(test::simpleDatabase(2));
    db.levelInfo[1].levelHint.clear();
    d->jsonStr = writeLevelDatabase(db);
    d->GetLevels();
    d->currentLevel = 2;
    load(scenes::kLevelIndex);
    int asked = 0;
    progress_hooks::showRewardedVideo = [&](std::function<void()> onWatched) {
      ++asked;
      onWatched();
    };
    EXPECT_EQ(badge(), -1) << "no badge: there is no price";
    EXPECT_FALSE(hud("HintButton")->get<Button>()->interactable()) << "shown as not available";
    commands()->Hint();
    run().frame();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(prefs().getInt(keys::HintCount), c.hints);
    EXPECT_EQ(prefs().getInt(keys::Coins), c.coins);
    EXPECT_EQ(commands()->hintState(), 0);
    EXPECT_EQ(d->previousHintLevel, 0);
    progress_hooks::showRewardedVideo = nullptr;
  }
  // The level before it, with its line, still sells one.
  DataHandler* d = DataHandler::Data;
  d->currentLevel = 1;
  load(scenes::kLevelIndex);
  EXPECT_TRUE(hud("HintButton")->get<Button>()->interactable());
  EXPECT_EQ(badge(), 2);
}

TEST_F(ProgressCommands, GrantedHintIsFreeAfterARetryUntilHome) {
  prefs().setInt(keys::CoinState, 1);
  prefs().setInt(keys::Coins, 250);
  playLevel(1);
  tap(hud("HintButton"));
  ASSERT_EQ(prefs().getInt(keys::Coins), 150);

  tap(hud("RetryButton"));
  run().frames(2);
  EXPECT_EQ(DataHandler::Data->retryCount, 1);
  ASSERT_FALSE(hintsShown());  // a new scene load
  EXPECT_EQ(commands()->hintState(), 0);
  tap(hud("HintButton"));
  EXPECT_TRUE(hintsShown());
  EXPECT_EQ(commands()->hintState(), 1);
  EXPECT_EQ(prefs().getInt(keys::Coins), 150);

  // Home forgets the grant: the next hint on level 1 is paid again.
  tap(hud("HomeButton"));
  run().frames(2);
  EXPECT_EQ(engine().activeScene().name, scenes::kMainMenu);
  EXPECT_EQ(DataHandler::Data->previousHintLevel, 0);
  EXPECT_EQ(DataHandler::Data->previousAdLevel, 0);
  load(scenes::kLevelIndex);
  tap(hud("HintButton"));
  EXPECT_EQ(prefs().getInt(keys::Coins), 50);
}

TEST_F(ProgressCommands, HintButtonStopsWhenTheWaterStarts) {
  playLevel(1);
  Button* hint = named("HintButton")->get<Button>();
  EXPECT_TRUE(hint->interactable());
  play_hooks::call(play_hooks::hintButtonOff);
  EXPECT_FALSE(hint->interactable());
}

TEST_F(ProgressCommands, RetriesThenNextLevel) {
  playLevel(1);
  for (int i = 0; i < 3; ++i) {
    commands()->Reload();
    run().frames(2);
  }
  EXPECT_EQ(DataHandler::Data->retryCount, 3);
  EXPECT_EQ(DataHandler::Data->currentLevel, 1);
  commands()->NextLevel();
  run().frames(2);
  EXPECT_EQ(DataHandler::Data->retryCount, 0);
  EXPECT_EQ(DataHandler::Data->currentLevel, 2);
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  EXPECT_EQ(text("LevelText"), "L e v e l  2");
}

TEST_F(ProgressCommands, NextLevelAfterTheLastLevelAndTheRewardGate) {
  struct Case {
    const char* what;
    bool requestSent;
    bool rewardAvailable;
    int missingStarLevel;  // 0: every level has three stars
    const char* scene;
  };
  const Case cases[] = {
      {"gate passes", false, true, 0, scenes::kRewardPanel},
      {"request already sent (stored as 0)", true, true, 0, scenes::kLevelMenu},
      {"reward not available", false, false, 0, scenes::kLevelMenu},
      {"a star key is absent", false, true, 3, scenes::kLevelMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().deleteAll();
    newEngine();
    DataHandler* d = startWithLevels(4, scenes::kMainMenu);
    for (int n = 1; n <= 4; ++n)
      if (n != c.missingStarLevel) prefs().setInt(levelStarKey(n), 3);
    if (c.requestSent) prefs().setInt(keys::RewardsRequestSent, 0);
    d->IsLimitedRewardAvailable = c.rewardAvailable;
    d->currentLevel = 4;
    d->retryCount = 2;
    load(scenes::kLevelIndex);
    commands()->NextLevel();
    run().frames(2);
    EXPECT_EQ(engine().activeScene().name, c.scene);
    EXPECT_EQ(d->currentLevel, 4);
    EXPECT_EQ(d->retryCount, 0);
  }
}

TEST_F(ProgressCommands, PlayCloseAndTheOverlay) {
  startGame();
  load(scenes::kMainMenu);
  // Several command holders start in the main menu; the overlay is made once, at the frame's end.
  engine().create("Second")->add<ButtonManager>();
  run().frames(3);
  int overlays = 0;
  for (Entity* r : engine().roots()) overlays += r->name() == kOverlayTemplate ? 1 : 0;
  EXPECT_EQ(overlays, 1);
  EXPECT_EQ(named("CoinsPill")->findChild("Value")->get<Label>()->text(), "50");

  tap(named("SettingsButton"));
  Entity* panel = named("SettingsPanel");
  EXPECT_TRUE(panel->activeInHierarchy());
  tap(panel->findChild("CloseButton"));
  EXPECT_FALSE(panel->activeSelf());

  tap(named("PlayButton"));
  run().frame();
  EXPECT_EQ(engine().activeScene().name, scenes::kLevelMenu);
  EXPECT_EQ(named(kOverlayTemplate), nullptr);  // only the main menu has it
}

TEST_F(ProgressCommands, SoundLabelsAndSwitches) {
  startGame();
  load(scenes::kMainMenu);
  AudioSource* music = DataHandler::Data->entity().get<AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());

  tap(named("SettingsButton"));
  EXPECT_EQ(named("SfxButton")->getInChildren<Label>()->text(), "SFX : ON");
  EXPECT_EQ(named("BgmButton")->getInChildren<Label>()->text(), "MUSIC : ON");
  tap(named("SfxButton"));
  EXPECT_EQ(prefs().getInt(keys::SFX), 1);
  EXPECT_EQ(named("SfxButton")->getInChildren<Label>()->text(), "SFX : OFF");
  tap(named("SfxButton"));
  EXPECT_EQ(prefs().getInt(keys::SFX), 0);
  EXPECT_EQ(named("SfxButton")->getInChildren<Label>()->text(), "SFX : ON");

  // Music off, then on again: the track starts from the beginning.
  run().seconds(2);
  ASSERT_GT(music->time(), 1.5f);
  tap(named("BgmButton"));
  EXPECT_EQ(prefs().getInt(keys::BGM), 1);
  EXPECT_EQ(named("BgmButton")->getInChildren<Label>()->text(), "MUSIC : OFF");
  EXPECT_FALSE(music->enabled());
  EXPECT_FALSE(music->isPlaying());
  tap(named("BgmButton"));
  EXPECT_EQ(prefs().getInt(keys::BGM), 0);
  EXPECT_EQ(named("BgmButton")->getInChildren<Label>()->text(), "MUSIC : ON");
  EXPECT_TRUE(music->isPlaying());
  EXPECT_LT(music->time(), 0.1f);
}

TEST_F(ProgressCommands, StoredSoundValuesOtherThanOneCountAsOff) {
  prefs().setInt(keys::SFX, 2);
  prefs().setInt(keys::BGM, 5);
  startGame();
  load(scenes::kMainMenu);
  AudioSource* music = DataHandler::Data->entity().get<AudioSource>();
  EXPECT_FALSE(music->isPlaying());

  tap(named("SettingsButton"));
  EXPECT_EQ(named("SfxButton")->getInChildren<Label>()->text(), "SFX : OFF");
  EXPECT_EQ(named("BgmButton")->getInChildren<Label>()->text(), "MUSIC : OFF");
  tap(named("SfxButton"));
  EXPECT_EQ(prefs().getInt(keys::SFX), 0);
  EXPECT_EQ(named("SfxButton")->getInChildren<Label>()->text(), "SFX : ON");
  tap(named("BgmButton"));
  EXPECT_EQ(prefs().getInt(keys::BGM), 0);
  EXPECT_TRUE(music->isPlaying());
}

}  // namespace
