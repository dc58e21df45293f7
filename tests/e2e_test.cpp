// The game from start to finish, headless, through the pointer only: the start scene opens the main
// menu, PLAY opens the level list, level 1's button starts it, its hint line is drawn at a finger's
// pace and the level is won, NEXT builds level 2. Then the whole game starts again on the same
// store and the list shows level 2 open and level 1's stars.
//
// The levels are the shipped ones: the built-in level database, as a fresh install plays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_data/level_builder.h"
#include "platform/device.h"
#include "platform/files.h"
#include "play/glass.h"
#include "state/keys.h"
#include "progress_fixture.h"
#include "tools/stroke_player.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

class EndToEnd : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    device::seedRandom(1);
  }

  // From the start scene to the level list, as a player gets there.
  void openLevelList() {
    startGame();
    ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
    run().frames(2);
    tap(named("PlayButton"));
    run().frames(2);
    ASSERT_EQ(engine().activeScene().name, scenes::kLevelMenu);
  }
  Entity* levelButton(int n) { return named("LevelContainer")->findChild(std::to_string(n)); }
  int starsShown(int n) {
    int shown = 0;
    for (Entity* s : levelButton(n)->child(1)->children()) shown += s->activeSelf() ? 1 : 0;
    return shown;
  }
  std::vector<Vec2> hintOf(int level) {
    std::vector<Vec2> points;
    if (auto db = parseLevelDatabase(DataHandler::Data->jsonStr))
      if (const LevelData* record = findLevel(*db, level))
        for (const Vector2D& p : record->levelHint) points.push_back({p.x, p.y});
    return points;
  }
  // The record of `level` as the builder placed it: the glass stands at the record's position.
  void expectBuilt(int level) {
    auto db = parseLevelDatabase(DataHandler::Data->jsonStr);
    ASSERT_TRUE(db.has_value());
    const LevelData* record = findLevel(*db, level);
    ASSERT_NE(record, nullptr);
    auto* builder = engine().findComponent<LoadLevelInScene>();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->level, level - 1);
    ASSERT_TRUE(builder->glass);
    EXPECT_NEAR(builder->glass->position().x, record->glassPos.x, 1e-4f);
    EXPECT_NEAR(builder->glass->position().y, record->glassPos.y, 1e-4f);
    EXPECT_EQ(named("LevelText")->get<Label>()->text(), "L e v e l  " + std::to_string(level));
  }
};

TEST_F(EndToEnd, PlayLevelOneThenLevelTwoAndFindTheProgressAfterARestart) {
  openLevelList();
  ASSERT_GE(DataHandler::Data->maxLevel, 3);
  EXPECT_EQ(prefs().getInt(keys::Coins), 50);
  ASSERT_TRUE(levelButton(1)->get<Button>()->interactable());
  EXPECT_FALSE(levelButton(2)->get<Button>()->interactable());

  tap(levelButton(1));
  run().frames(2);
  ASSERT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  ASSERT_EQ(DataHandler::Data->currentLevel, 1);
  expectBuilt(1);

  StrokePlayer player(run());
  PlayResult result = player.play(hintOf(1));
  ASSERT_EQ(result.outcome, "won") << result.json();
  ASSERT_GE(result.stars, 1);
  Entity* panel = named("Canvas")->child(kLevelCompletePanelIndex);
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_EQ(prefs().getString(keys::StarCountFB), std::to_string(result.stars));

  tap(panel->findChild("NextButton"));
  run().frames(2);
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  EXPECT_EQ(DataHandler::Data->currentLevel, 2);
  EXPECT_EQ(DataHandler::Data->retryCount, 0);
  expectBuilt(2);

  // The whole game again, on the same store.
  newEngine();
  openLevelList();
  EXPECT_TRUE(levelButton(1)->get<Button>()->interactable());
  EXPECT_EQ(starsShown(1), result.stars);
  EXPECT_TRUE(levelButton(2)->get<Button>()->interactable());
  EXPECT_EQ(starsShown(2), 0);
  EXPECT_FALSE(levelButton(3)->get<Button>()->interactable());
}

}  // namespace
