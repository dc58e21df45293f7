/*
 * Shapes are first drawn by a Painter into a texture; its pixels are then copied, turned text is
 * laid over them by stamp and scaled pictures by blit, and the result becomes a new texture. The
 * wheel and its pointer are painted anew on each call, while the house ads sit in one static set
 * whose painters run later, on demand.
 */
#include "app/rewards_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "app/menu_art.h"
#include "app/paint.h"
#include "platform/ui.h"
#include "progress/pictures.h"

namespace brim::rewards_art {
namespace {

using namespace paint;

// Text as a picture at one pixel per design unit.
Texture text(const std::string& s, float size, Color color, float outline = 0, Color outlineColor = {0, 0, 0, 1}) {
  TextCache cache;
  LabelDef def{.text = s, .fontSize = size, .color = color, .bold = true, .wrap = false,
               .outlineWidth = outline, .outlineColor = outlineColor};
  return cache.update(def, 1.0f, 0);
}

// Lays `top` over `base` with its centre at `at`, turned clockwise by `degrees`.
void stamp(std::vector<std::uint8_t>& px, int w, int h, const Texture& top, Vec2 at, float degrees) {
  // An invalid picture leaves the base as it was.
  if (!top.valid()) return;
  const auto& tp = top.pixels();
  int tw = top.width(), th = top.height();
  float a = degrees * std::numbers::pi_v<float> / 180, ca = std::cos(a), sa = std::sin(a);
  // Half the diagonal covers the picture at any angle, and the extra pixel makes up for cutting
  // `at` to whole numbers below: a 30 x 40 text has a diagonal of 50 and a reach of 26.
  int reach = static_cast<int>(std::ceil(std::hypot(tw, th) / 2)) + 1;
  for (int y = std::max(0, static_cast<int>(at.y) - reach); y < std::min(h, static_cast<int>(at.y) + reach); ++y)
    for (int x = std::max(0, static_cast<int>(at.x) - reach); x < std::min(w, static_cast<int>(at.x) + reach); ++x) {
      // Back into the text's own frame (nearest pixel is plenty at this size).
      float dx = x + 0.5f - at.x, dy = y + 0.5f - at.y;
      // Turning each target pixel backwards leaves no holes, which turning the text's pixels
      // forwards could. At 90 degrees a pixel 10 below the centre reads the text 10 right of its
      // middle, so the text runs downwards.
      int u = static_cast<int>(std::floor(ca * dx + sa * dy + tw / 2.0f));
      int v = static_cast<int>(std::floor(-sa * dx + ca * dy + th / 2.0f));
      if (u < 0 || v < 0 || u >= tw || v >= th) continue;
      const std::uint8_t* s = &tp[(static_cast<std::size_t>(v) * tw + u) * 4];
      std::uint8_t* d = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      float k = s[3] / 255.0f;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::lround(d[c] * (1 - k) + s[c] * k));
      // The larger alpha wins, so half-clear text edges never make an opaque base see-through, and
      // text over a clear spot still shows.
      d[3] = static_cast<std::uint8_t>(std::max<int>(d[3], s[3]));
    }
}

// Works on a copy of the base's pixels; later stamps cover earlier ones where they overlap.
Texture withStamps(const Texture& base, const std::vector<std::pair<Texture, std::pair<Vec2, float>>>& stamps) {
  std::vector<std::uint8_t> px = base.pixels();
  for (const auto& [t, place] : stamps) stamp(px, base.width(), base.height(), t, place.first, place.second);
  return Texture::fromPixels(base.width(), base.height(), std::move(px));
}

// Lays a picture scaled to `size` x `size` over the pixels (row width `w`) with its corner at (x0, y0).
void blit(std::vector<std::uint8_t>& px, int w, const Texture& pic, int x0, int y0, int size) {
  // Nothing below clips, so the caller must keep the whole square inside the target.
  if (!pic.valid()) return;
  const auto& gp = pic.pixels();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Nearest-pixel scaling: an 880 px wide picture at size 440 gives every second column, and
      // the last x, 439, reads column 878, still inside.
      int u = x * pic.width() / size, v = y * pic.height() / size;
      const std::uint8_t* s = &gp[(static_cast<std::size_t>(v) * pic.width() + u) * 4];
      std::uint8_t* d = &px[(static_cast<std::size_t>(y + y0) * w + x + x0) * 4];
      float k = s[3] / 255.0f;
      // Only the colours are mixed; the base keeps its own alpha, so the picture shows just where
      // something was already painted.
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<std::uint8_t>(std::lround(d[ch] * (1 - k) + s[ch] * k));
    }
}

// Sector colours in order from the top; a wheel with more than eight sectors starts again at the
// first.
const Color kSectors[] = {{1.0f, 0.42f, 0.40f, 1}, {1.0f, 0.80f, 0.25f, 1}, {0.33f, 0.72f, 1.0f, 1},
                          {0.50f, 0.88f, 0.45f, 1}, {0.80f, 0.50f, 1.0f, 1}, {1.0f, 0.62f, 0.28f, 1},
                          {0.35f, 0.85f, 0.85f, 1}, {1.0f, 0.55f, 0.75f, 1}};

}  // namespace

Texture wheel(const std::vector<int>& prize) {
  const int n = 640;
  const Vec2 c{n / 2.0f, n / 2.0f};
  const float r = n / 2.0f - 16;
  Painter p(n, n, kClearBlack);
  p.shadow(circle(c, r + 10), {0, 8}, 6, Color{0, 0, 0, 0.3f});
  // At least one sector, so an empty prize list gives a plain one-colour wheel instead of a
  // division by zero.
  int count = std::max<int>(1, static_cast<int>(prize.size()));
  float step = 360.0f / count;
  // Sector i is centred i steps clockwise from the top (screen angle 270).
  for (int i = 0; i < count; ++i) {
    // With six prizes the step is 60: sector 0 runs from 240 to 300 degrees, around the top, and
    // sector 2 would start at 360, which wraps to 0.
    float from = std::fmod(270 - step / 2 + step * i, 360.0f);
    p.paint(arc(circle(c, r), c, from, from + step), kSectors[i % std::size(kSectors)]);
  }
  // The dividers come after all sectors, so no sector covers half of one; the rim and the hub
  // painted next hide their ends.
  for (int i = 0; i < count; ++i) {
    float a = (270 - step / 2 + step * i) * std::numbers::pi_v<float> / 180;
    p.paint(capsule(c, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, 3), Color{1, 1, 1, 0.9f});
  }
  p.paint(ring(c, r + 4, 16), Color{0.95f, 0.72f, 0.18f, 1});
  // Two dots per sector, half a step apart from the top: even ones sit at sector centres, odd ones
  // at the dividers. Six prizes give 12 dots, 30 degrees apart.
  for (int i = 0; i < count * 2; ++i) {
    float a = (270 + step / 2 * i) * std::numbers::pi_v<float> / 180;
    p.paint(circle({c.x + (r + 4) * std::cos(a), c.y + (r + 4) * std::sin(a)}, 5), Color{1, 1, 0.85f, 1});
  }
  p.paint(circle(c, 46), Color{0.95f, 0.72f, 0.18f, 1});
  p.paint(circle(c, 30), Color{1, 1, 1, 1});
  Texture base = p.texture();

  std::vector<std::pair<Texture, std::pair<Vec2, float>>> stamps;
  for (int i = 0; i < static_cast<int>(prize.size()); ++i) {
    int v = prize[static_cast<std::size_t>(i)];
    // The amount alone decides the word: 1 and 3 are hints, everything else is coins, so a prize
    // of 1 or 3 coins can't be shown.
    bool hints = v == 1 || v == 3;
    float angle = step * i;  // clockwise from the top
    float rad = (270 + angle) * std::numbers::pi_v<float> / 180;
    auto at = [&](float dist) { return Vec2{c.x + dist * std::cos(rad), c.y + dist * std::sin(rad)}; };
    // The number lies further out than its word, and both turn with their sector, so they read
    // upright when that sector is at the top.
    stamps.push_back({text(std::to_string(v), 66, {1, 1, 1, 1}, 4, {0.15f, 0.2f, 0.35f, 0.8f}), {at(r * 0.68f), angle}});
    stamps.push_back({text(hints ? (v == 1 ? "HINT" : "HINTS") : "COINS", 30, {1, 1, 1, 1}, 3,
                           {0.15f, 0.2f, 0.35f, 0.7f}),
                      {at(r * 0.44f), angle}});
  }
  return withStamps(base, stamps);
}

Texture pointer() {
  Painter p(120, 140, kClearBlack);
  // One joined shape, so shadow and outline follow the whole silhouette. The triangle's upper
  // corners, 34 px from the axis, lie inside the disc, which is about 36 px wide on each side
  // there.
  Sdf s = unite(circle({60, 44}, 40), polygon({{26, 62}, {94, 62}, {60, 134}}));
  p.shadow(s, {0, 5}, 4, Color{0, 0, 0, 0.3f});
  p.paint(s, vertical(Color{1, 0.38f, 0.38f, 1}, Color{0.8f, 0.12f, 0.15f, 1}, 0, 140));
  p.outline(s, 5, Color{1, 1, 1, 1});
  p.paint(circle({60, 44}, 14), Color{1, 1, 1, 1});
  return p.texture();
}

const HouseAds& houseAds() {
  // Each picture is painted when an ad first shows it: the game's start paints none of them.
  static const HouseAds ads = [] {
    // The colours below are static, so the painters can use them without a capture after this
    // function has returned.
    HouseAds a;
    static constexpr Color sky{0.16f, 0.50f, 0.92f, 1}, deep{0.05f, 0.22f, 0.55f, 1}, gold{1.0f, 0.80f, 0.22f, 1};

    a.banner = Texture::deferred(960, 150, [] {  // The banner strip.
      Painter p(960, 150, kClearBlack);
      p.paint(box({480, 75}, {478, 73}, 18), vertical(sky, deep, 0, 150));
      p.paint(box({830, 75}, {105, 44}, 44), gold);
      return withStamps(p.texture(), {{text("Brimlet: 100 water puzzles", 42, {1, 1, 1, 1}), {{350, 75}, 0}},
                                      {text("PLAY", 44, deep), {{830, 75}, 0}}});
    });
    a.interstitial = Texture::deferred(720, 960, [] {  // The interstitial card.
      Texture glass = pictures::load(menu_art::kHeroGlass);
      Painter p(720, 960, kClearBlack);
      Sdf card = box({360, 480}, {352, 472}, 40);
      p.paint(card, vertical(Color{0.55f, 0.82f, 1, 1}, sky, 0, 960));
      p.outline(card, 10, Color{1, 1, 1, 1});
      p.paint(box({360, 850}, {220, 60}, 60), vertical(Color{0.45f, 0.9f, 0.4f, 1}, Color{0.2f, 0.65f, 0.25f, 1}, 790, 910));
      Texture base = p.texture();
      std::vector<std::uint8_t> px = base.pixels();
      // The glass covers x 140 to 580 and y 250 to 690, between the texts at 210 and 730.
      blit(px, 720, glass, 140, 250, 440);  // the menu's glass in the middle of the card
      Texture withGlass = Texture::fromPixels(720, 960, std::move(px));
      return withStamps(withGlass, {{text("BRIMLET", 110, {1, 1, 1, 1}, 6, deep), {{360, 110}, 0}},
                                    {text("Draw a line. Fill the glass.", 42, deep), {{360, 210}, 0}},
                                    {text("100 levels waiting for you", 40, {1, 1, 1, 1}, 3, deep), {{360, 730}, 0}},
                                    {text("PLAY NOW", 54, {1, 1, 1, 1}, 3, {0.1f, 0.4f, 0.15f, 1}), {{360, 850}, 0}}});
    });
    a.video = Texture::deferred(512, 512, [] {  // The video's picture: a glass being filled, which the player animates.
      Texture glass = pictures::load(menu_art::kHeroGlass);
      Painter p(512, 512, kClearBlack);
      p.paint(circle({256, 256}, 250), vertical(Color{0.3f, 0.65f, 1, 1}, deep, 0, 512));
      Texture base = p.texture();
      std::vector<std::uint8_t> px = base.pixels();
      // The square's corners lie about 269 px from the centre, beyond the disc's 250, but blit
      // leaves the alpha there alone, so the picture stays round.
      blit(px, 512, glass, 66, 66, 380);
      return Texture::fromPixels(512, 512, std::move(px));
    });
    return a;
  }();
  return ads;
}

}  // namespace brim::rewards_art
