// The level list in the real "LevelMenu": which buttons open, the stars they show, the container
// size and scroll position, starting a level by a tap, the developer Delete key, the level unlocker
// and the level title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/log.h"
#include "state/keys.h"
#include "progress/level_select.h"
#include "progress/pictures.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

// What one level button shows.
struct ButtonView {
  bool open = false;
  bool labelShown = false;
  std::string label;
  int stars = 0;  // star pictures shown
  bool lockPicture = false;
};

class ProgressLevelSelect : public GameFixture {
 protected:
  Entity* container() { return named("LevelContainer"); }
  Entity* button(int level) {
    Entity* c = container();
    return c ? c->findChild(std::to_string(level)) : nullptr;
  }
  ButtonView view(int level) {
    ButtonView v;
    Entity* b = button(level);
    if (!b) return v;
    v.open = b->get<Button>()->interactable();
    Entity* label = b->child(0);
    v.labelShown = label->activeSelf();
    v.label = label->get<Label>()->text();
    for (Entity* s : b->child(1)->children()) v.stars += s->activeSelf() ? 1 : 0;
    v.lockPicture = b->get<Image>()->texture().id() == pictures::load(kLevelLockPicture).id();
    return v;
  }
  // Starts with `levels` levels and the given star string and unlock keys, then shows the list.
  void showList(int levels, const std::string& stars, std::vector<int> unlocked = {}) {
    for (int n : unlocked) prefs().setInt(levelUnlockKey(n), 1);
    DataHandler* d = startGame();
    ASSERT_NE(d, nullptr);
    d->jsonStr = test::simpleDatabase(levels);
    d->GetLevels();
    d->starCount = stars;
    load(scenes::kLevelMenu);
  }
};

TEST_F(ProgressLevelSelect, FreshStoreWithSixtyLevels) {
  showList(60, "");
  ASSERT_EQ(container()->childCount(), 60u);
  for (int n = 1; n <= 60; ++n) EXPECT_EQ(container()->child(static_cast<std::size_t>(n - 1))->name(), std::to_string(n));

  ButtonView first = view(1);
  EXPECT_TRUE(first.open);
  EXPECT_TRUE(first.labelShown);
  EXPECT_EQ(first.label, "1");
  EXPECT_EQ(button(1)->child(0)->get<Label>()->color(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(first.stars, 0);
  EXPECT_FALSE(first.lockPicture);
  for (int n = 2; n <= 60; ++n) {
    ButtonView v = view(n);
    EXPECT_FALSE(v.open) << n;
    EXPECT_FALSE(v.labelShown) << n;
    EXPECT_EQ(v.stars, 0) << n;
    EXPECT_TRUE(v.lockPicture) << n;
  }
  EXPECT_EQ(prefs().getInt("1"), 1);  // every button opens level 1 explicitly

  // 60 / 3 + 1 = 21 rows of 280, plus 20; the list at the top.
  EXPECT_EQ(container()->get<RectTransform>()->size(), (Vec2{900, 21 * 280 + 20}));
  EXPECT_EQ(named("LevelScroll")->get<ScrollView>()->verticalNormalizedPosition(), 1.0f);
  EXPECT_EQ(container()->get<LevelCounter>()->scrollView(), named("LevelScroll")->get<ScrollView>());
}

TEST_F(ProgressLevelSelect, StarStringsAndUnlockKeysDecideWhatIsOpen) {
  struct Case {
    const char* stars;
    std::vector<int> unlocked;
    std::vector<int> openLevels;    // of levels 1 to 10
    std::vector<int> starsShown;    // per level 1 to 10
  };
  const std::vector<Case> cases = {
      {"312", {}, {1, 2, 3, 4}, {3, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
      // Level 2 won with too little ink for a star: it still opens level 3.
      {"30", {}, {1, 2, 3}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"", {9}, {1, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // A digit above 3 (from the service) opens the level but shows no stars.
      {"27", {}, {1, 2, 3}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // A character that is not a digit shows no stars and still counts toward the length.
      {"3x1", {}, {1, 2, 3, 4}, {3, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("star string \"") + c.stars + "\"");
    reopenPrefs();
    prefs().deleteAll();
    newEngine();
    showList(10, c.stars, c.unlocked);
    for (int n = 1; n <= 10; ++n) {
      bool shouldOpen = std::find(c.openLevels.begin(), c.openLevels.end(), n) != c.openLevels.end();
      ButtonView v = view(n);
      EXPECT_EQ(v.open, shouldOpen) << "level " << n;
      EXPECT_EQ(v.labelShown, shouldOpen) << "level " << n;
      EXPECT_EQ(v.stars, c.starsShown[static_cast<std::size_t>(n - 1)]) << "level " << n;
    }
  }
}

TEST_F(ProgressLevelSelect, ContainerAndScrollPosition) {
  EXPECT_EQ(levelContainerSize(0), (Vec2{900, 300}));
  EXPECT_EQ(levelContainerSize(100), (Vec2{900, 9540}));
  // The row before the highest open level's row goes to the top of the view.
  EXPECT_EQ(levelListOpeningOffset(0), 0.0f);
  EXPECT_EQ(levelListOpeningOffset(6), 0.0f);
  EXPECT_EQ(levelListOpeningOffset(7), 280.0f);
  EXPECT_EQ(levelListOpeningOffset(31), 9 * 280.0f);
}

// Whatever the progress, the list opens with the highest open level's row whole in the view,
// below the "SELECT LEVEL" ribbon.
TEST_F(ProgressLevelSelect, OpensWithTheHighestOpenRowWholeBelowTheRibbon) {
  struct Case {
    int stars;        // levels the star string records
    int lastWon;      // "HighestUnlockLevel"
    int unlocked;     // a level opened by its own key (0: none)
    int highestOpen;  // the level whose row must show
  };
  const Case cases[] = {{0, 0, 0, 1},   {2, 2, 0, 3},    {5, 5, 0, 6},    {12, 12, 0, 13}, {22, 22, 0, 23},
                        {30, 1, 0, 31}, {40, 38, 0, 41}, {47, 47, 0, 48}, {49, 49, 0, 50}, {50, 50, 0, 50},
                        {3, 3, 29, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stars " + std::to_string(c.stars) + ", last won " + std::to_string(c.lastWon));
    prefs().deleteAll();
    prefs().setInt(keys::HighestUnlockLevel, c.lastWon);
    newEngine();
    showList(50, std::string(static_cast<std::size_t>(c.stars), '3'), c.unlocked ? std::vector<int>{c.unlocked} : std::vector<int>{});
    run().frames(2);
    EXPECT_EQ(highestOpenLevel(DataHandler::Data->starCount, 50), c.highestOpen);
    ASSERT_TRUE(view(c.highestOpen).open);
    Rect tile = button(c.highestOpen)->get<RectTransform>()->screenRect();
    Rect viewport = named("LevelScroll")->get<RectTransform>()->screenRect();
    Rect ribbon = named("Ribbon")->get<RectTransform>()->screenRect();
    EXPECT_GE(tile.y, viewport.y);
    EXPECT_LE(tile.y + tile.h, viewport.y + viewport.h);
    EXPECT_GE(tile.y, ribbon.y + ribbon.h);
  }
}

TEST_F(ProgressLevelSelect, NoLevelsAndTwoLevels) {
  showList(0, "");
  EXPECT_EQ(container()->childCount(), 0u);
  EXPECT_EQ(container()->get<RectTransform>()->size(), (Vec2{900, 300}));

  newEngine();
  prefs().setInt(keys::HighestUnlockLevel, 2);
  showList(2, "33");
  EXPECT_EQ(container()->childCount(), 2u);
  EXPECT_EQ(named("LevelScroll")->get<ScrollView>()->verticalNormalizedPosition(), 1.0f);
}

TEST_F(ProgressLevelSelect, TappingAnOpenLevelPlaysItAndALockedOneDoesNothing) {
  std::vector<std::string> started;
  progress_hooks::levelStarted = [&](const std::string& version, const std::string& level) {
    started.push_back(version + "/" + level);
  };
  showList(10, "31");
  tap(button(5));  // locked
  EXPECT_EQ(engine().activeScene().name, scenes::kLevelMenu);
  EXPECT_TRUE(started.empty());

  tap(button(3));
  run().frame();
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  EXPECT_EQ(DataHandler::Data->currentLevel, 3);
  EXPECT_EQ(started, std::vector<std::string>{device::appVersion() + "/3"});
}

TEST_F(ProgressLevelSelect, DeleteKeyWipesOnlyWithDeveloperTools) {
  for (bool developer : {false, true}) {
    SCOPED_TRACE(developer ? "developer tools on" : "developer tools off");
    Settings s;
    s.developerTools = developer;
    overrideSettings(s);
    prefs().deleteAll();
    newEngine();
    showList(5, "3");
    ASSERT_EQ(prefs().getInt(keys::Coins), 50);  // the starting grant
    log::Capture log;
    input().pressKey(static_cast<int>(Key::Delete));
    run().frame();
    EXPECT_EQ(prefs().hasKey(keys::Coins), !developer);
    EXPECT_EQ(prefs().hasKey("1"), !developer);
    EXPECT_EQ(log.has(kDeveloperWipeLog), developer);
    // The list on screen is not refreshed, and the in-memory star string is kept.
    EXPECT_TRUE(view(2).open);
    EXPECT_EQ(DataHandler::Data->starCount, "3");
  }
}

TEST_F(ProgressLevelSelect, UnlockAllLevelsWipesAndOpensOneLevelPerFrame) {
  DataHandler* d = startGame();
  d->jsonStr = test::simpleDatabase(4);
  d->GetLevels();
  prefs().setInt(keys::Coins, 900);
  auto* unlocker = engine().create("Unlocker")->add<UnlockAllLevels>();
  unlocker->deletePrefs = true;
  unlocker->unlockAll = true;
  unlocker->UnlockLevels(99);
  EXPECT_FALSE(prefs().hasKey(keys::Coins));
  EXPECT_EQ(prefs().getInt("1"), 1);  // the first key at once
  EXPECT_FALSE(prefs().hasKey("2"));
  run().frames(4);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(prefs().getInt(levelUnlockKey(n)), 1) << n;
  EXPECT_FALSE(prefs().hasKey("5"));

  // With both flags off nothing happens.
  auto* idle = engine().create("Idle")->add<UnlockAllLevels>();
  prefs().setInt(keys::Coins, 5);
  idle->UnlockLevels(0);
  run().frames(2);
  EXPECT_EQ(prefs().getInt(keys::Coins), 5);
}

TEST_F(ProgressLevelSelect, LevelTitle) {
  EXPECT_EQ(levelTitle(7), "L e v e l  7");
  DataHandler* d = startWithLevels(10, scenes::kMainMenu);
  d->currentLevel = 7;
  load(scenes::kLevelIndex);
  Entity* title = named("LevelText");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get<Label>()->text(), "L e v e l  7");
}

}  // namespace
