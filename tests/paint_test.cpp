// The painter's shape boxes: painting only near a shape's box must give the very bytes that
// painting every pixel gives, for every kind of shape and every way of combining them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/menu_art.h"
#include "app/paint.h"
#include "platform/log.h"
#include "progress/level_select.h"
#include "progress/pictures.h"

namespace brim::paint {
namespace {

// The same shape without its box: the painter evaluates it everywhere.
Sdf everywhere(const Sdf& s) {
  return [s](Vec2 p) { return s(p); };
}

enum class Stroke { Fill, Gradient, Outline, Shadow };

Texture paintWith(const Sdf& s, Stroke how) {
  Painter p(120, 90, kClearWhite);
  p.paint([](Vec2) { return -1.0f; }, Color{0.2f, 0.3f, 0.4f, 0.5f});  // a ground to blend onto
  switch (how) {
    case Stroke::Fill: p.paint(s, Color{0.9f, 0.5f, 0.1f, 0.8f}); break;
    case Stroke::Gradient: p.paint(s, vertical({1, 0, 0, 1}, {0, 0, 1, 0.6f}, 10, 80)); break;
    case Stroke::Outline: p.outline(s, 4, Color{0.1f, 0.9f, 0.2f, 1}); break;
    case Stroke::Shadow: p.shadow(s, {6, -9}, 14, Color{0, 0, 0, 0.6f}); break;
  }
  return p.texture();
}

TEST(PaintBoxes, BoxedShapesPaintTheSameBytesAsShapesPaintedEverywhere) {
  const Sdf disc = circle({40, 40}, 22.5f);
  const Sdf card = box({70, 50}, {30, 18}, 9);
  const Sdf star = polygon(starPoints({60, 45}, 30, 13));
  const std::vector<std::pair<std::string, Sdf>> shapes = {
      {"circle", disc},
      {"circle at the edge", circle({118, 2}, 17)},
      {"box", card},
      {"box with a corner wider than it", box({60, 45}, {10, 30}, 14)},
      {"capsule", capsule({10, 80}, {100, 12}, 6.5f)},
      {"concave polygon", polygon({{10, 10}, {110, 10}, {60, 40}, {110, 80}, {10, 80}})},
      {"star", star},
      {"ring", ring({60, 45}, 25, 7)},
      {"union", unite(disc, card)},
      {"union with a lambda", unite(disc, [](Vec2 p) { return p.y - 70; })},
      {"intersection", intersect(disc, card)},
      {"disjoint intersection", intersect(circle({15, 15}, 8), circle({100, 75}, 8))},
      {"intersection with a half plane", intersect(star, [](Vec2 p) { return 45 - p.y; })},
      {"difference", subtract(card, disc)},
      {"grown", inset(star, -6)},
      {"shrunk", inset(card, 5)},
      {"arc", arc(ring({60, 45}, 30, 8), {60, 45}, 300, 60)},
      {"off the canvas", circle({-50, 200}, 20)},
      {"a polygon without corners", polygon({})},
  };
  for (const auto& [name, s] : shapes) {
    for (Stroke how : {Stroke::Fill, Stroke::Gradient, Stroke::Outline, Stroke::Shadow}) {
      SCOPED_TRACE(name + ", stroke " + std::to_string(static_cast<int>(how)));
      Texture boxed = paintWith(s, how), plain = paintWith(everywhere(s), how);
      EXPECT_TRUE(s.hasBox() || name == "union with a lambda" || name == "box with a corner wider than it");
      EXPECT_EQ(boxed.pixels(), plain.pixels());
    }
  }
}

TEST(PaintBoxes, ChannelsRoundAsLroundDoes) {
  // Every step of 1/4096 between 0 and 1, and the halves between two byte values.
  std::vector<float> values;
  for (int i = 0; i <= 4096; ++i) values.push_back(static_cast<float>(i) / 4096);
  for (int k = 0; k < 255; ++k) values.push_back((k + 0.5f) / 255.0f);
  for (float v : values) {
    Painter p(1, 1, Color{v, v, v, v});
    EXPECT_EQ(p.texture().pixels()[0], static_cast<std::uint8_t>(std::lround(v * 255.0f))) << v;
  }
}

// The menu pictures are registered with their sizes and painted when first read: each must paint
// to the size it was registered with (a wrong size would give a clear picture and a log line).
TEST(PaintBoxes, MenuPicturesPaintLateToTheirRegisteredSizes) {
  using namespace menu_art;
  registerMenuPictures();
  const char* names[] = {kLevelUnlockPicture, kLevelLockPicture, kStarOn, kButtonGreen, kButtonBlue, kButtonOrange,
                         kButtonPink, kRoundBlue, kRoundOrange, kRoundGreen, kIconHome, kIconRetry, kIconHint,
                         kIconVideo, kIconSettings, kIconPlay, kIconClose, kIconWheel, kCoin, kBadgeRed, kBadgeGold,
                         kBadgePurple, kCard, kRibbon, kMenuBackground, kSpinner, kHeroGlass, kTopBar};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    log::Capture capture;
    Texture t = pictures::load(name);
    ASSERT_TRUE(t.valid());
    bool seen = false;
    for (std::size_t i = 3; i < t.pixels().size() && !seen; i += 4) seen = t.pixels()[i] > 0;
    EXPECT_TRUE(seen) << "painted to another size than registered";
    EXPECT_TRUE(capture.lines().empty());
  }
}

}  // namespace
}  // namespace brim::paint
