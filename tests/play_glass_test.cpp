// The glass and the outcome of a level in the real level scene: catching, the stalled-water
// restarts, the win with its stars and stored result, an obstacle in the glass, spilled water.
#include <cmath>

#include <filesystem>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "play/play_hooks.h"
#include "progress/button_manager.h"
#include "temp_folder.h"
#include "play_fixture.h"

namespace brim::testing {
namespace {

TEST(GlassRules, StarsFromTheInkLeft) {
  struct Case {
    float ink;
    int stars;
  };
  const Case cases[] = {{1.0f, 3}, {0.75f, 3}, {0.749f, 2}, {0.50f, 2}, {0.499f, 1},
                        {0.25f, 1}, {0.24f, 0}, {0.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(starsForInk(c.ink), c.stars) << "ink " << c.ink;
}

TEST(GlassRules, StarStringMerge) {
  struct Case {
    const char* before;
    int level, stars;
    const char* after;
  };
  const Case cases[] = {
      {"3311", 5, 2, "33112"},  // a new level appends its digit
      {"3211", 2, 3, "3311"},   // more stars on a replay replace the digit
      {"3211", 2, 1, "3211"},   // fewer stars change nothing
      {"3211", 2, 2, "3211"},   // as many change nothing
      {"", 1, 0, "0"},          // a win without stars still records the level
      {"33", 5, 2, "33002"},    // skipped levels hold no stars; the digit lands at its own index
  };
  for (const Case& c : cases)
    EXPECT_EQ(mergeStars(c.before, c.level, c.stars), c.after) << c.before << " + level " << c.level;
}

class Glass : public PlayTest {
 protected:
  void SetUp() override {
    engineLoads_ = 0;
    play_hooks::levelCompleted = [this](const std::string& v, const std::string& l, int score) {
      completed_.push_back(v + "|" + l + "|" + std::to_string(score));
    };
    play_hooks::showFreeSpin = [this] { ++freeSpins_; };
    play_hooks::socialLoggedIn = [this] { return loggedIn_; };
    play_hooks::uploadProgress = [this] { ++uploads_; };
  }
  void TearDown() override {
    PlayTest::TearDown();
    play_hooks::levelCompleted = nullptr;
    play_hooks::showFreeSpin = nullptr;
    play_hooks::socialLoggedIn = nullptr;
    play_hooks::uploadProgress = nullptr;
  }
  // A level with the glass in the middle of the view and nothing else.
  void startGlassLevel(int level = 1, int levels = 1) {
    std::vector<LevelData> all(static_cast<std::size_t>(levels), makeLevel({-2, 3}, 1, {0.5f, -2}));
    startLevel(all, level);
    engine().onSceneLoaded(nullptr, [this](const SceneInfo&, LoadMode) { ++engineLoads_; });
  }
  // Drops `n` more water particles into the glass, one a frame from above its rim, and runs until
  // the glass has caught them all. Returns the game time of the last catch.
  float pour(int n) {
    const int target = fill()->trigCont + n;
    for (int i = 0; i < n; ++i) {
      engine().instantiate(kParticleTemplate, {0.5f + 0.05f * static_cast<float>(i % 5 - 2), -0.3f, 0});
      runner().frame();
    }
    EXPECT_TRUE(runner().until([&] { return fill()->trigCont >= target; }, 3));
    EXPECT_EQ(fill()->trigCont, target);
    return gameTime();
  }
  Entity* face() { return fill()->entity().parent()->child(0); }
  Entity* panel() { return engine().find("Canvas")->child(kLevelCompletePanelIndex); }
  DataHandler* data() { return DataHandler::Data; }

  int engineLoads_ = 0;
  std::vector<std::string> completed_;
  int freeSpins_ = 0, uploads_ = 0;
  bool loggedIn_ = false;
};

TEST_F(Glass, CatchingRetagsSlowsAndLightensTheWaterAndSurprisesTheGlass) {
  startGlassLevel();
  Entity* p = engine().instantiate(kParticleTemplate, {0.5f, -0.9f, 0});
  p->get<RigidBody>()->setVelocity({0, -4});
  Texture calm = face()->get<SpriteRenderer>()->texture;
  runner().frame();
  ASSERT_EQ(fill()->trigCont, 1);
  EXPECT_TRUE(p->compareTag(kCaughtTag));
  EXPECT_FLOAT_EQ(p->get<RigidBody>()->gravityScale(), 0.3f);
  EXPECT_LT(p->get<RigidBody>()->velocity().length(), 2.0f) << "a quarter of its speed";
  EXPECT_EQ(face()->get<SpriteRenderer>()->texture.id(), gm()->SurpriseGlass.id());
  EXPECT_NE(calm.id(), gm()->SurpriseGlass.id());
  EXPECT_TRUE(fill()->isInvoking("Check"));
  runner().frames(60);
  EXPECT_EQ(fill()->trigCont, 1) << "a caught particle is never counted again";
}

TEST_F(Glass, HundredCaughtAndNoMoreReloadsFiveSecondsAfterTheLast) {
  startGlassLevel();
  log::Capture logs;
  float last = pour(100);
  int retries = data()->retryCount;
  float reloadedAt = 0;
  engine().onSceneLoaded(nullptr, [&](const SceneInfo&, LoadMode) { reloadedAt = gameTime(); });
  ASSERT_TRUE(runner().until([&] { return engineLoads_ > 0; }, 6));
  EXPECT_NEAR(reloadedAt - last, 5.0f, 0.05f);
  EXPECT_EQ(data()->retryCount, retries + 1);
  EXPECT_TRUE(logs.has("Check"));
  EXPECT_EQ(fill()->trigCont, 0) << "the reloaded scene counts afresh";
}

TEST_F(Glass, TheHundredAndFirstWinsAndTwoSecondsLaterTheResultIsStored) {
  startGlassLevel(5, 5);
  data()->starCount = "3311";
  prefs().setString("StarCountFB", "3311");
  prefs().setInt("HighestUnlockLevel", 9);
  prefs().setInt("Star5", 2);
  loggedIn_ = true;
  fill()->penCapacity = 0.62f;
  pour(100);
  EXPECT_FALSE(fill()->hasLevelWon);
  float wonAt = pour(1);
  EXPECT_TRUE(fill()->hasLevelWon);
  EXPECT_EQ(fill()->Star, 2);
  EXPECT_TRUE(gm()->levelWon) << "the level-over step ran";
  EXPECT_TRUE(gm()->levelOverCollider->activeSelf());
  EXPECT_EQ(face()->get<SpriteRenderer>()->texture.id(), gm()->HappyGlass.id());
  EXPECT_FALSE(fill()->isInvoking("Check"));
  Camera* cam = Camera::main();
  EXPECT_TRUE(cam->entity().get<AudioSource>()->isPlaying()) << "win sound with \"SFX\" 0";
  int effects = 0;
  for (Entity* c : cam->entity().children())
    if (auto* fx = c->get<ParticleEffect>()) effects += fx->isPlaying() ? 1 : 0;
  EXPECT_GE(effects, 2);

  // The result is stored at the win, before the panel opens.
  EXPECT_EQ(data()->starCount, "33112");
  EXPECT_EQ(prefs().getString("StarCountFB"), "33112");
  EXPECT_EQ(prefs().getInt("HighestUnlockLevel"), 5) << "overwritten by the lower level";
  EXPECT_EQ(prefs().getInt("Star5"), 2) << "the level's own star key follows the string";
  ASSERT_EQ(completed_.size(), 1u);
  EXPECT_EQ(completed_[0], device::appVersion() + "|5|2") << "version, level, the level's best stars";
  EXPECT_EQ(uploads_, 1);
  EXPECT_EQ(freeSpins_, 0) << "the free-spin button comes with the panel";

  // More water after the win changes nothing.
  for (int i = 0; i < 5; ++i) engine().instantiate(kParticleTemplate, {0.5f, -0.4f - 0.1f * i, 0});
  runner().frames(40);
  EXPECT_GT(fill()->trigCont, 101);
  EXPECT_EQ(fill()->Star, 2);
  EXPECT_FALSE(fill()->isInvoking("Check"));
  EXPECT_FALSE(panel()->activeSelf());

  ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 3));
  EXPECT_NEAR(gameTime() - wonAt, 2.0f, 0.05f);
  EXPECT_TRUE(panel()->child(2)->activeSelf());
  EXPECT_TRUE(panel()->child(3)->activeSelf());
  EXPECT_FALSE(panel()->child(4)->activeSelf());
  EXPECT_EQ(freeSpins_, 1);
  EXPECT_EQ(completed_.size(), 1u);
  EXPECT_EQ(uploads_, 1);
  runner().seconds(6);
  EXPECT_EQ(engineLoads_, 0) << "a won level is not restarted";
  EXPECT_EQ(completed_.size(), 1u);
}

// Leaving a won level before its panel opens (retry, home, or the game closing) keeps the result
// and counts no retry.
TEST_F(Glass, AWonLevelIsKeptWhenLeftBeforeThePanelOpens) {
  enum class Leave { Retry, Home, EndEngine };
  for (Leave how : {Leave::Retry, Leave::Home, Leave::EndEngine}) {
    SCOPED_TRACE(how == Leave::Retry ? "retry" : how == Leave::Home ? "home" : "end of the engine");
    startGlassLevel(3, 4);
    engineLoads_ = 0;
    engine().registerScene("MainMenu", 1, [](Engine&) {});
    data()->starCount = "32";
    data()->retryCount = 2;
    fill()->penCapacity = 0.8f;
    pour(101);
    ASSERT_TRUE(fill()->hasLevelWon);
    runner().seconds(1);
    ASSERT_FALSE(panel()->activeSelf());
    if (how == Leave::EndEngine) {
      // What the disk holds when the engine ends now: the store's files, copied, then reopened.
      test::TempFolder copy("glass-end");
      std::filesystem::path store = files::dataFolder() / "prefs.sqlite";
      for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(store.string() + suffix))
          std::filesystem::copy_file(store.string() + suffix, (copy.path() / "prefs.sqlite").string() + suffix);
      session_.reset();
      Prefs reopened;
      ASSERT_TRUE(reopened.open(copy.path() / "prefs.sqlite"));
      EXPECT_EQ(reopened.getString("StarCountFB"), "323");
      EXPECT_EQ(reopened.getInt("HighestUnlockLevel"), 3);
      EXPECT_EQ(reopened.getInt("Star3"), 3);
      EXPECT_EQ(reopened.getInt("Star1"), 3);
      EXPECT_EQ(reopened.getInt("Star2"), 2);
      EXPECT_EQ(completed_.size(), 1u);
      completed_.clear();
      continue;
    }
    auto* commands = engine().find("LevelScreenCommands")->get<ButtonManager>();
    if (how == Leave::Retry) commands->Reload(); else commands->Home();
    runner().frames(2);
    EXPECT_EQ(engineLoads_, 1);
    EXPECT_EQ(data()->starCount, "323");
    EXPECT_EQ(prefs().getString("StarCountFB"), "323");
    EXPECT_EQ(prefs().getInt("HighestUnlockLevel"), 3);
    EXPECT_EQ(prefs().getInt("Star3"), 3);
    EXPECT_EQ(data()->retryCount, 2) << "a won level left early is no retry";
    EXPECT_EQ(completed_.size(), 1u) << "the level-complete event went out at the win";
    completed_.clear();
    prefs().deleteAll();
  }
}

// The wins write each level's "Star" + N, so the reward gate after the last level reads what the
// player earned: open when every level was won with three stars, shut when one has two.
TEST_F(Glass, TheRewardGateOpensOnlyWhenEveryLevelWasWonWithThreeStars) {
  struct Case {
    const char* what;
    float inkOnLevel2;
    const char* scene;
  };
  const Case cases[] = {{"three stars everywhere", 0.9f, "RewardPanel"}, {"two stars on level 2", 0.6f, "LevelMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startGlassLevel(1, 3);
    engine().registerScene("LevelMenu", 3, [](Engine&) {});
    engine().registerScene("RewardPanel", 4, [](Engine&) {});
    data()->IsLimitedRewardAvailable = true;
    for (int level = 1; level <= 3; ++level) {
      ASSERT_EQ(data()->currentLevel, level);
      fill()->penCapacity = level == 2 ? c.inkOnLevel2 : 0.9f;
      pour(101);
      ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 3));
      engine().find("LevelScreenCommands")->get<ButtonManager>()->NextLevel();
      runner().frames(2);
    }
    EXPECT_EQ(prefs().getInt("Star2"), starsForInk(c.inkOnLevel2));
    EXPECT_EQ(engine().activeScene().name, c.scene);
  }
}

// Once the panel is open, its retry is a retry again.
TEST_F(Glass, RetryFromTheOpenPanelCountsARetry) {
  startGlassLevel(1, 2);
  data()->retryCount = 0;
  pour(101);
  ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 3));
  engine().find("LevelScreenCommands")->get<ButtonManager>()->Reload();
  runner().frames(2);
  EXPECT_EQ(data()->retryCount, 1);
}

TEST_F(Glass, WinSoundOnlyWithSoundEffectsOnAndFewerStarsStoreNothing) {
  startGlassLevel(2, 3);
  prefs().setInt("SFX", 1);
  data()->starCount = "3211";
  prefs().setString("StarCountFB", "kept");  // a write would replace it
  fill()->penCapacity = 0.3f;
  pour(101);
  ASSERT_TRUE(fill()->hasLevelWon);
  EXPECT_FALSE(Camera::main()->entity().get<AudioSource>()->isPlaying());
  ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 3));
  EXPECT_EQ(fill()->Star, 1);
  EXPECT_EQ(data()->starCount, "3211");
  EXPECT_EQ(prefs().getString("StarCountFB"), "kept");
  EXPECT_EQ(prefs().getInt("HighestUnlockLevel"), 2);
  EXPECT_TRUE(panel()->child(2)->activeSelf());
  EXPECT_FALSE(panel()->child(3)->activeSelf());
  EXPECT_FALSE(panel()->child(4)->activeSelf());
  EXPECT_EQ(uploads_, 0) << "not logged in";
}

TEST_F(Glass, MoreStarsOnAReplayAreStoredAndNoInkMeansNoStars) {
  startGlassLevel(2, 3);
  data()->starCount = "3211";
  fill()->penCapacity = 0.9f;
  pour(101);
  ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 5));
  EXPECT_EQ(data()->starCount, "3311");
  EXPECT_EQ(prefs().getString("StarCountFB"), "3311");

  startGlassLevel(3, 3);
  data()->starCount = "33";
  fill()->penCapacity = 0.24f;
  pour(101);
  ASSERT_TRUE(runner().until([&] { return panel()->activeSelf(); }, 5));
  EXPECT_EQ(fill()->Star, 0) << "still won, with no star";
  EXPECT_EQ(data()->starCount, "330");
  for (int i = 2; i <= 4; ++i) EXPECT_FALSE(panel()->child(static_cast<std::size_t>(i))->activeSelf());
}

TEST_F(Glass, AnObstacleInTheGlassStopsTheCounting) {
  startGlassLevel();
  log::Capture logs;
  pour(3);
  Entity* crate = engine().instantiate("Square_O", {0.5f, -1.4f, 0});
  crate->setLocalScale({0.3f, 0.3f, 0});
  runner().frames(3);
  EXPECT_TRUE(logs.has("Level Has Failed"));
  EXPECT_TRUE(fill()->hasLevelFailed);
  int before = fill()->trigCont;
  for (int i = 0; i < 10; ++i) {
    engine().instantiate(kParticleTemplate, {0.3f, -0.9f, 0});
    runner().frame();
  }
  EXPECT_EQ(fill()->trigCont, before);
  // The Check armed by the last catch still restarts the level.
  ASSERT_TRUE(runner().until([&] { return engineLoads_ > 0; }, 6));
}

TEST_F(Glass, SpilledWaterFallsAtFullWeightAndStaysCounted) {
  startGlassLevel();
  Entity* p = engine().instantiate(kParticleTemplate, {0.5f, -1.6f, 0});
  runner().frame();
  ASSERT_TRUE(p->compareTag(kCaughtTag));
  ASSERT_FLOAT_EQ(p->get<RigidBody>()->gravityScale(), 0.3f);
  p->setPosition({0.5f + 0.74f, -1.5f, 0});  // out over the right wall, into the outer sensor
  runner().frames(2);
  EXPECT_FLOAT_EQ(p->get<RigidBody>()->gravityScale(), 1.0f);
  EXPECT_TRUE(p->compareTag(kCaughtTag));
  EXPECT_EQ(fill()->trigCont, 1);
  // Free water passing by keeps its weight and is not counted.
  Entity* q = engine().instantiate(kParticleTemplate, {0.5f - 0.74f, -1.5f, 0});
  q->get<RigidBody>()->setGravityScale(0.7f);
  runner().frames(2);
  EXPECT_FLOAT_EQ(q->get<RigidBody>()->gravityScale(), 0.7f);
  EXPECT_EQ(fill()->trigCont, 1);
}

TEST_F(Glass, GlassOutRunsTheCadenceAtLevelStart) {
  int cadence = 0;
  play_hooks::levelStartCadence = [&] { ++cadence; };
  startGlassLevel();
  runner().frame();
  play_hooks::levelStartCadence = nullptr;
  EXPECT_EQ(cadence, 1);
}

// The whole flow through a stroke.
class GlassFlow : public Glass {
 protected:
  // Plays the starter stroke; returns the game time (since the scene load) of the release.
  float release(StrokePlayer& player) {
    player.draw(starterStroke());
    return timeSinceSceneLoad();
  }
};

TEST_F(GlassFlow, NoWaterAtAllReloadsElevenSecondsAfterTheFirstRelease) {
  // The tap pours into a closed box of fixed squares: nothing reaches the glass or leaves the view.
  startLevel({makeLevel({-1.2f, 1.3f}, 1, {1.8f, -3.5f},
                        {object(3, {-1.2f, -1.5f}, 0, {2.0f, 0.2f}), object(3, {-2.1f, -0.5f}, 0, {0.2f, 2.0f}),
                         object(3, {-0.3f, -0.5f}, 0, {0.2f, 2.0f})})});
  StrokePlayer player(runner());
  float releasedAt = release(player);
  PlayResult r = player.runToOutcome();
  EXPECT_EQ(r.outcome, "restarted") << r.json();
  EXPECT_EQ(r.caught, 0);
  EXPECT_LT(r.leftView, 105);
  EXPECT_NEAR(r.gameSeconds - releasedAt, 11.0f, 0.1f);
  EXPECT_EQ(DataHandler::Data->retryCount, 1);
}

TEST_F(GlassFlow, AnObstacleThatFallsIntoTheGlassFailsTheLevelEightSecondsAfterTheTapCloses) {
  // A crate above the glass falls in at the release; the water then pours into the glass unseen.
  startLevel({makeLevel({0.4f, 1.8f}, 1, {0.4f, -2.5f}, {object(4, {0.4f, -1.3f}, 0, {0.5f, 0.5f})})});
  log::Capture logs;
  StrokePlayer player(runner());
  float releasedAt = release(player);
  PlayResult r = player.runToOutcome();
  EXPECT_TRUE(logs.has("Level Has Failed"));
  EXPECT_EQ(r.outcome, "restarted") << r.json();
  EXPECT_EQ(r.caught, 0);
  EXPECT_NEAR(r.gameSeconds - releasedAt, 11.0f, 0.1f) << r.json();
}

// A failed attempt says why a second before the reload, with the glass's sad face; the reload
// keeps its own time.
TEST_F(GlassFlow, AFailedAttemptShowsWhyASecondBeforeTheReload) {
  struct Case {
    const char* why;
    LevelData level;
    float reloadAfterRelease;  // 0: not checked
  };
  const Case cases[] = {
      // The tap pours into a closed box: the water stops arriving.
      {kOutOfWaterText,
       makeLevel({-1.2f, 1.3f}, 1, {1.8f, -3.5f},
                 {object(3, {-1.2f, -1.5f}, 0, {2.0f, 0.2f}), object(3, {-2.1f, -0.5f}, 0, {0.2f, 2.0f}),
                  object(3, {-0.3f, -0.5f}, 0, {0.2f, 2.0f})}),
       11},
      // A crate falls into the glass at the release.
      {kObstacleInGlassText, makeLevel({0.4f, 1.8f}, 1, {0.4f, -2.5f}, {object(4, {0.4f, -1.3f}, 0, {0.5f, 0.5f})}),
       11},
      // The tap pours sideways off the screen.
      {kSpilledText, makeLevel({2.4f, 3.5f}, 0, {-1.5f, -3.5f}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    startLevel({c.level});
    int loads = 0;
    float reloadAt = 0;
    engine().onSceneLoaded(nullptr, [&](const SceneInfo&, LoadMode) {
      ++loads;
      reloadAt = gameTime();
    });
    Entity* cue = engine().findIncludingInactive("RestartCue");
    ASSERT_NE(cue, nullptr);
    StrokePlayer player(runner());
    player.draw(starterStroke());
    const float releasedAt = gameTime();
    ASSERT_TRUE(runner().until([&] { return cue->activeSelf(); }, 15));
    const float cueAt = gameTime();
    EXPECT_EQ(cue->findChild("Why")->get<Label>()->text(), c.why);
    EXPECT_EQ(face()->get<SpriteRenderer>()->texture.id(), gm()->SadGlass.id());
    EXPECT_EQ(loads, 0);
    ASSERT_TRUE(runner().until([&] { return loads > 0; }, 3));
    EXPECT_NEAR(reloadAt - cueAt, kRestartCueLead, 0.05f);
    if (c.reloadAfterRelease > 0) {
      EXPECT_NEAR(reloadAt - releasedAt, c.reloadAfterRelease, 0.1f);
    }
    Entity* fresh = engine().findIncludingInactive("RestartCue");
    EXPECT_FALSE(fresh->activeSelf()) << "the reloaded level starts without the cue";
  }
}

// At the win the level-over collider comes on as the glass's lid: its picture swings shut about the
// left rim and then lies across the top of the glass, where the water above comes to rest on it.
TEST_F(Glass, TheLidClosesOverTheGlassAtTheWin) {
  startGlassLevel();
  Entity* lid = gm()->levelOverCollider.get();
  ASSERT_NE(lid, nullptr);
  Entity* picture = lid->findChild("LidPicture");
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->activeInHierarchy());
  pour(101);
  runner().frames(2);
  ASSERT_TRUE(picture->activeInHierarchy());
  EXPECT_GT(picture->euler().z, 45.0f) << "still swinging shut";
  runner().seconds(0.6f);
  EXPECT_NEAR(picture->euler().z, 0.0f, 0.01f);
  auto* sprite = picture->get<SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->enabled());
  // The hinge sits on the left rim of the glass (at 0.5, -2, its inner floor); the lid spans it.
  EXPECT_NEAR(picture->position().x, 0.5f - 0.585f, 0.02f);
  EXPECT_NEAR(picture->position().y, -2 + 1.475f, 0.02f);
  // Water dropped on the closed glass rests on the lid.
  Entity* drop = engine().instantiate(kParticleTemplate, {0.5f, -0.2f, 0});
  runner().seconds(1.5f);
  EXPECT_NEAR(drop->position().y, -2 + 1.51f + 0.05f, 0.04f);
  EXPECT_EQ(fill()->trigCont, 101);
}

// A cue for stalled water goes again when water arrives after all.
TEST_F(Glass, TheStalledWaterCueGoesWhenWaterArrivesAgain) {
  startGlassLevel();
  pour(3);
  Entity* cue = engine().findIncludingInactive("RestartCue");
  ASSERT_TRUE(runner().until([&] { return cue->activeSelf(); }, 5));
  EXPECT_EQ(face()->get<SpriteRenderer>()->texture.id(), gm()->SadGlass.id());
  pour(1);
  EXPECT_FALSE(cue->activeSelf());
  EXPECT_EQ(face()->get<SpriteRenderer>()->texture.id(), gm()->SurpriseGlass.id());
  EXPECT_EQ(engineLoads_, 0);
}

}  // namespace
}  // namespace brim::testing
