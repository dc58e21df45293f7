// The level list at the largest level count a database may hold: only kLevelTileRows rows of
// buttons exist; as the list scrolls they move to the rows in view and show those rows' levels
// (number, lock and stars) as built buttons do; tapping one plays its level.
#include <gtest/gtest.h>

#include <algorithm>

#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/ui.h"
#include "progress/level_select.h"
#include "progress_fixture.h"
#include "state/keys.h"

using namespace brim;

class LevelListWindow : public test::GameFixture {
 protected:
  Entity* button(int level) { return named("LevelContainer")->findChild(std::to_string(level)); }
  ScrollView* view() { return named("LevelScroll")->get<ScrollView>(); }
  // Scrolls to `offset` a few rows at a time, as a finger would, one frame each.
  void scrollTo(float offset) {
    for (int i = 0; i < 400 && view()->contentOffset() != offset; ++i) {
      float step = std::clamp(offset - view()->contentOffset(), -3 * kLevelRowHeight, 3 * kLevelRowHeight);
      view()->scrollBy(step);
      run().frame();
    }
    run().frames(2);
  }
  // Whether `level`'s button lies inside the list's viewport on screen.
  bool inView(int level) {
    Entity* b = button(level);
    if (!b || !b->activeInHierarchy()) return false;
    Rect r = b->get<RectTransform>()->screenRect();
    Rect v = named("LevelScroll")->get<RectTransform>()->screenRect();
    return r.y >= v.y - 1 && r.y + r.h <= v.y + v.h + 1;
  }
};

TEST_F(LevelListWindow, ThousandLevelsShareFiftyRowsOfButtons) {
  DataHandler* d = startGame();
  ASSERT_NE(d, nullptr);
  d->jsonStr = test::simpleDatabase(static_cast<int>(kMaxLevels));
  d->GetLevels();
  ASSERT_EQ(d->maxLevel, 1000);
  d->starCount = std::string(600, '2');  // levels 1-600 won with two stars: 601 is next
  prefs().setInt(levelUnlockKey(950), 1);
  prefs().setInt(keys::HighestUnlockLevel, 0);
  load(scenes::kLevelMenu);
  Entity* container = named("LevelContainer");
  EXPECT_EQ(container->childCount(), static_cast<std::size_t>(kLevelTileRows * 3));
  EXPECT_EQ(container->get<RectTransform>()->size(), (Vec2{900, (1000 / 3 + 1) * 280 + 20}));
  // The list opens on the highest open level (950, by its unlock key), whose button is there.
  ASSERT_NE(button(950), nullptr);
  EXPECT_TRUE(inView(950));
  EXPECT_EQ(button(1), nullptr) << "the top rows' buttons serve rows further down";

  struct Seen {
    int level;
    bool open;
    int stars;
  };
  auto look = [&](int level) {
    Entity* b = button(level);
    Seen s{level, false, -1};
    if (!b) return s;
    s.open = b->get<Button>()->interactable();
    s.stars = 0;
    for (Entity* star : b->child(1)->children()) s.stars += star->activeSelf() ? 1 : 0;
    return s;
  };
  for (float offset : {0.0f, 200 * kLevelRowHeight, view()->scrollRange(), 20 * kLevelRowHeight}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    scrollTo(offset);
    // The three rows below the top one, which the view may cut: whole in view, with buttons.
    int top = static_cast<int>(view()->contentOffset() / kLevelRowHeight) + 1;
    for (int level = top * 3 + 1; level <= std::min(1000, top * 3 + 9); ++level) {
      SCOPED_TRACE(level);
      ASSERT_TRUE(inView(level)) << "the rows in view have their buttons";
      Seen s = look(level);
      bool open = level <= 601 || level == 950;
      EXPECT_EQ(s.open, open);
      EXPECT_EQ(s.stars, level <= 600 ? 2 : 0);
      if (open) {
        EXPECT_EQ(button(level)->child(0)->get<Label>()->text(), std::to_string(level));
      }
    }
  }
  // The bottom: the last level's button is in view and the spare buttons are out of the layout.
  scrollTo(view()->scrollRange());
  EXPECT_TRUE(inView(1000));
  EXPECT_EQ(button(1001), nullptr);

  // A moved button plays its own level.
  scrollTo(100 * kLevelRowHeight);
  int level = static_cast<int>(view()->contentOffset() / kLevelRowHeight) * 3 + 2;
  ASSERT_TRUE(inView(level));
  tap(button(level));
  run().frames(2);
  EXPECT_EQ(d->currentLevel, level);
}
