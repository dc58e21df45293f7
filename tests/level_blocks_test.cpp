// Blocks of ten levels: the block of a level number (every int handled), their names and looks,
// the level list's block caption as it scrolls, and the level scene's background in its block's
// colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "level_data/data_handler.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "tools/play_level.h"
#include "progress/level_blocks.h"
#include "progress/level_select.h"
#include "progress_fixture.h"

namespace brim {
namespace {

TEST(LevelBlocks, BlockOfALevelNumber) {
  for (auto [level, block] : {std::pair{1, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {999, 100}, {1000, 100},
                              {1001, 101}, {0, 1}, {-1, 1}, {-10, 1}, {INT_MIN, 1}, {INT_MAX, 214748365}}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(blockOfLevel(level), block);
  }
}

TEST(LevelBlocks, NamesRangesAndLooksGoRoundAfterTheNamedBlocks) {
  for (auto [number, name, first, last] :
       {std::tuple{1, "Meadow", 1, 10}, {2, "Quarry", 11, 20}, {3, "Furnace", 21, 30}, {4, "Glacier", 31, 40},
        {5, "Orchard", 41, 50}, {10, "Summit", 91, 100}, {11, "Meadow II", 101, 110}, {24, "Glacier III", 231, 240},
        {100, "Summit X", 991, 1000}, {0, "Meadow", 1, 10}, {-7, "Meadow", 1, 10}}) {
    SCOPED_TRACE(number);
    LevelBlock b = levelBlock(number);
    EXPECT_EQ(b.name, name);
    EXPECT_EQ(b.firstLevel, first);
    EXPECT_EQ(b.lastLevel, last);
    EXPECT_EQ(blockOfLevel(b.firstLevel), b.number);
    EXPECT_EQ(blockOfLevel(b.lastLevel), b.number);
  }
  // The last block a level number reaches ends at INT_MAX rather than past it.
  EXPECT_EQ(levelBlock(INT_MAX).lastLevel, INT_MAX);
  EXPECT_EQ(blockForLevel(INT_MAX).firstLevel, INT_MAX - 6);

  // Every named block has a sky of its own; later blocks wear the same looks again.
  std::set<std::tuple<float, float, float>> skies;
  for (int n = 1; n <= kNamedBlocks; ++n) {
    Color top = levelBlock(n).palette.skyTop;
    skies.insert({top.r, top.g, top.b});
    EXPECT_EQ(levelBlock(n + kNamedBlocks).palette.skyTop, top);
    EXPECT_EQ(levelBlock(n + kNamedBlocks).look, levelBlock(n).look);
  }
  EXPECT_EQ(skies.size(), static_cast<std::size_t>(kNamedBlocks));
}

class LevelListBlocks : public test::GameFixture {
 protected:
  ScrollView* view() { return named("LevelScroll")->get<ScrollView>(); }
  std::string caption() { return named("BlockName")->get<Label>()->text(); }
  // Scrolls as a finger would, a few rows a frame.
  void scrollTo(float offset) {
    for (int i = 0; i < 400 && view()->contentOffset() != offset; ++i) {
      view()->scrollBy(std::clamp(offset - view()->contentOffset(), -3 * kLevelRowHeight, 3 * kLevelRowHeight));
      run().frame();
    }
    run().frames(2);
  }
};

TEST_F(LevelListBlocks, TheCaptionNamesTheBlockOfTheRowsInViewAsTheListScrolls) {
  ASSERT_NE(startWithLevels(45), nullptr);
  EXPECT_EQ(caption(), "Meadow \u00b7 Levels 1-10") << "a fresh list opens at the top";
  // Row 3 holds levels 10-12: most of it is the second block.
  scrollTo(3 * kLevelRowHeight);
  EXPECT_EQ(caption(), "Quarry \u00b7 Levels 11-20");
  scrollTo(10 * kLevelRowHeight);  // levels 31-33
  EXPECT_EQ(caption(), "Glacier \u00b7 Levels 31-40");
  scrollTo(view()->scrollRange());  // the end: rows 31-45 in view, the top one names its block
  EXPECT_EQ(caption(), "Glacier \u00b7 Levels 31-40");
  scrollTo(0);
  EXPECT_EQ(caption(), "Meadow \u00b7 Levels 1-10");
}

TEST_F(LevelListBlocks, AThousandLevelsNameTheirLaterBlocksByRound) {
  DataHandler* d = startGame();
  ASSERT_NE(d, nullptr);
  d->jsonStr = test::simpleDatabase(1000);
  d->GetLevels();
  ASSERT_EQ(d->maxLevel, 1000);
  load(scenes::kLevelMenu);
  for (auto [row, text] : {std::pair{40, "Furnace II \u00b7 Levels 121-130"}, {200, "Meadow VII \u00b7 Levels 601-610"},
                           {3, "Quarry \u00b7 Levels 11-20"}}) {
    SCOPED_TRACE(row);
    scrollTo(static_cast<float>(row) * kLevelRowHeight);
    // The row at the top of the view has its buttons, and the caption names their block.
    Entity* middle = named("LevelContainer")->findChild(std::to_string(row * 3 + 2));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(caption(), text);
  }
  scrollTo(view()->scrollRange());
  EXPECT_EQ(caption(), "Harbor X \u00b7 Levels 981-990") << "the top row in view at the end";
}

TEST(LevelBlocks, CaptionCutsTheLastBlockAtTheLastLevel) {
  EXPECT_EQ(blockCaption(5, 45), "Orchard \u00b7 Levels 41-45");
  EXPECT_EQ(blockCaption(5, 41), "Orchard \u00b7 Levels 41");
  EXPECT_EQ(blockCaption(5, 50), "Orchard \u00b7 Levels 41-50");
  EXPECT_EQ(blockCaption(2, 0), "Quarry \u00b7 Levels 11-20");
  EXPECT_EQ(blockCaption(100, 1000), "Summit X \u00b7 Levels 991-1000");
}

TEST(LevelSceneBlocks, LevelFourteenPaintsTheQuarrySky) {
  LevelSessionDef def;
  def.level = 14;
  def.render = true;
  auto session = std::make_unique<LevelSession>(def);
  ASSERT_TRUE(session->ok()) << session->error();
  session->runner().frames(3);
  Entity* back = session->engine().find("Background");
  Camera* camera = Camera::main();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(camera, nullptr);
  Texture shot = renderer().capture();
  ASSERT_TRUE(shot.valid());

  // Open sky at the left, halfway down the picture: no shapes of the picture there, nor objects
  // of level 14 (the query below makes sure).
  const Vec2 size{5.8f, 10.2f};
  const Vec3 centre = back->position();
  const float u = 0.1f, v = 0.47f;  // across and down the background picture
  const Vec3 world{centre.x + (u - 0.5f) * size.x, centre.y + (0.5f - v) * size.y, 0};
  EXPECT_EQ(physics().overlapPoint(world.xy()), nullptr);
  const Vec2 px = camera->worldToScreen(world);
  const Color seen = shot.pixel(static_cast<int>(px.x), static_cast<int>(px.y));

  auto sky = [v](int block) {
    BlockPalette p = levelBlock(block).palette;
    return Color{p.skyTop.r + (p.skyBottom.r - p.skyTop.r) * v, p.skyTop.g + (p.skyBottom.g - p.skyTop.g) * v,
                 p.skyTop.b + (p.skyBottom.b - p.skyTop.b) * v, 1};
  };
  auto far = [&](Color c) { return std::fabs(c.r - seen.r) + std::fabs(c.g - seen.g) + std::fabs(c.b - seen.b); };
  EXPECT_LT(far(sky(2)), 0.05f) << "the Quarry sky: " << seen.r << " " << seen.g << " " << seen.b;
  EXPECT_GT(far(sky(1)), 0.08f) << "not the Meadow sky of levels 1-10";
}

}  // namespace
}  // namespace brim
