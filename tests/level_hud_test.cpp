// The level screen's HUD on the real level scene: the level title, as it is drawn for every level
// from 1 to 999, keeps clear of the coin pill beside it, and the restart cue's reasons fit its card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui.h"
#include "play_fixture.h"
#include "progress/level_select.h"

namespace brim::testing {
namespace {

// Window pixels between the title's drawn text and the coin pill, at the least.
constexpr float kLeastGap = 8;

TEST(LevelHud, NoLevelTitleFromOneTo999TouchesTheCoinPill) {
  LevelSessionDef def;
  def.level = 1;
  auto session = std::make_unique<LevelSession>(def);
  ASSERT_TRUE(session->ok()) << session->error();
  session->runner().frames(2);
  Engine& e = session->engine();
  Entity* title = e.find("LevelText");
  Entity* coins = e.find("CoinPanel");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(coins, nullptr);
  const Label* label = title->get<Label>();
  const UiFrame frame = uiFrameOf(*title);
  const Rect area = frame.screenRect();
  const Rect pill = coins->get<RectTransform>()->screenRect();
  const float sx = std::fabs(frame.scale.x), sy = std::fabs(frame.scale.y);
  ASSERT_GT(sy, 0);
  for (int level = 1; level <= 999; ++level) {
    // The text as the label renders and places it (centred in its rect).
    LabelDef style = label->def;
    style.text = levelTitle(level);
    TextCache text;
    const Texture& t = text.update(style, sy, static_cast<int>(area.w));
    ASSERT_TRUE(t.valid()) << level;
    const float w = static_cast<float>(t.width()) * sx / sy, h = static_cast<float>(t.height());
    const Rect placed{area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
    // The texture may be as wide as the rect it wraps in: the text is where its pixels are.
    int first = t.width(), last = -1;
    for (int x = 0; x < t.width(); ++x)
      for (int y = 0; y < t.height(); ++y)
        if (t.pixel(x, y).a > 0.05f) {
          first = std::min(first, x);
          last = std::max(last, x);
          break;
        }
    ASSERT_GE(last, first) << style.text;
    const Rect drawn{placed.x + static_cast<float>(first) * sx / sy, placed.y,
                     static_cast<float>(last + 1 - first) * sx / sy, h};
    ASSERT_LT(h, 2 * style.fontSize * sy) << "one line: " << style.text;
    const bool sameRow = drawn.y < pill.y + pill.h && pill.y < drawn.y + drawn.h;
    if (sameRow) {
      ASSERT_LE(drawn.x + drawn.w + kLeastGap, pill.x) << "\"" << style.text << "\" reaches the coin pill";
    }
    ASSERT_GE(drawn.x, 0) << style.text;
  }
}

// Every reason the restart cue can give fits on its card, on one line.
TEST(LevelHud, EveryRestartReasonFitsTheCue) {
  LevelSessionDef def;
  def.level = 1;
  auto session = std::make_unique<LevelSession>(def);
  ASSERT_TRUE(session->ok()) << session->error();
  session->runner().frames(2);
  Entity* cue = session->engine().findIncludingInactive("RestartCue");
  ASSERT_NE(cue, nullptr);
  cue->setActive(true);
  session->runner().frame();
  Entity* why = cue->findChild("Why");
  const UiFrame frame = uiFrameOf(*why);
  const Rect area = frame.screenRect();
  for (const char* reason : {kOutOfWaterText, kSpilledText, kObstacleInGlassText}) {
    LabelDef style = why->get<Label>()->def;
    style.text = reason;
    TextCache text;
    const Texture& t = text.update(style, std::fabs(frame.scale.y), 0);
    ASSERT_TRUE(t.valid());
    EXPECT_LE(static_cast<float>(t.width()), area.w) << reason;
    EXPECT_LE(static_cast<float>(t.height()), area.h) << reason;
  }
}

}  // namespace
}  // namespace brim::testing
