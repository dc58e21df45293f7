/*
 * Paints the menus' buttons, icons, badges, panels and backdrop in code and registers them by
 * name. registerMenuPictures hands over a size and a paint function for each name; when that
 * function runs, it makes a Painter, builds shapes, lays them down from back to front and returns
 * a Texture. A shape is a function of a pixel position that is negative inside, and y grows
 * downwards, so a cut such as q.y - k keeps what lies above k. The paint functions share only
 * constants, so pictures can be painted in any order.
 */
#include "app/menu_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/paint.h"
#include "platform/image.h"
#include "progress/level_select.h"
#include "progress/pictures.h"

namespace brim::menu_art {
namespace {

// The menus' pictures are painted on a transparent black ground.
using namespace paint;

// ---------------------------------------------------------------------------------------------
// Pieces

// A glossy tile or button face: shadow below, gradient body, a lighter upper band, a dark rim.
Texture face(int w, int h, Color base, float radiusShare, float depth) {
  Painter p(w, h, kClearBlack);
  float r = std::min(w, h) * radiusShare;
  // The body leaves depth pixels free below it, where the darker copy shows as the button's
  // thickness. For a 240-high tile with depth 14 the body spans y 3 to 223 and the copy 17 to 237,
  // so both stay 3 pixels inside the canvas.
  Vec2 c{w / 2.0f, (h - depth) / 2.0f};
  Vec2 half{w / 2.0f - 3, (h - depth) / 2.0f - 3};
  Sdf body = box(c, half, r);
  p.paint(box({c.x, c.y + depth}, half, r), shade(base, 0.62f));
  p.paint(body, vertical(lighten(base, 0.22f), shade(base, 0.92f), 0, h - depth));
  // The band reaches from 87 % to 3 % of the half height above the centre. Intersecting it with
  // the body keeps the shine from spilling over the rounded corners.
  Sdf gloss = intersect(box({c.x, c.y - half.y * 0.45f}, {half.x - 10, half.y * 0.42f}, r * 0.8f), body);
  p.paint(gloss, Color{1, 1, 1, 0.16f});
  // The rim comes last so that it covers the edges of the gradient and the gloss. It scales with
  // height: 6 pixels on a 240-high tile, 4.5 on a 180-high button.
  p.outline(body, std::max(3.0f, h * 0.025f), shade(base, 0.7f));
  return p.texture();
}

Texture starPicture(int n) {
  Painter p(n, n, kClearBlack);
  // The centre sits a little below the middle: with an outer radius of 0.47 n, the star rises no
  // higher than 0.06 n, which leaves room for the rim at the top.
  Vec2 c{n / 2.0f, n * 0.53f};
  Sdf s = polygon(starPoints(c, n * 0.47f, n * 0.22f));
  p.shadow(s, {0, n * 0.04f}, 3, Color{0.45f, 0.25f, 0, 0.35f});
  p.paint(s, vertical(Color{1.0f, 0.92f, 0.35f, 1}, Color{1.0f, 0.66f, 0.10f, 1}, n * 0.1f, n * 0.9f));
  p.paint(intersect(s, polygon(starPoints({c.x - n * 0.04f, c.y - n * 0.05f}, n * 0.24f, n * 0.1f))),
          Color{1, 1, 0.85f, 0.55f});
  p.outline(s, n * 0.05f, Color{0.80f, 0.45f, 0.05f, 1});
  return p.texture();
}

// The level tile's padlock, in white.
void padlock(Painter& p, Vec2 c, float s) {
  Color white{1, 1, 1, 0.95f};
  // The cut keeps the ring only above c.y - 0.05 s. The body's top edge is at c.y - 0.08 s, so the
  // two overlap by 0.03 s and no gap opens between them. The cut captures c and s by reference, so
  // this shape must not outlive the call.
  Sdf shackle = intersect(ring({c.x, c.y - s * 0.18f}, s * 0.26f, s * 0.11f),
                          [&](Vec2 q) { return q.y - (c.y - s * 0.05f); });
  Sdf body = box({c.x, c.y + s * 0.2f}, {s * 0.38f, s * 0.28f}, s * 0.08f);
  Sdf hole = unite(circle({c.x, c.y + s * 0.15f}, s * 0.07f),
                   box({c.x, c.y + s * 0.26f}, {s * 0.03f, s * 0.1f}, s * 0.02f));
  p.shadow(unite(shackle, body), {0, s * 0.04f}, 3, Color{0, 0, 0, 0.25f});
  p.paint(shackle, white);
  // The keyhole is cut out rather than painted, so the tile below shows through it, tinted by the
  // shadow.
  p.paint(subtract(body, hole), white);
}

// Lays `top` over `base` (same size).
Texture over(const Texture& base, const Texture& top) {
  std::vector<std::uint8_t> px = base.pixels();
  const auto& tp = top.pixels();
  // Pixels are four bytes with alpha last. The bound on both buffers stops at the shorter one, but
  // rows only line up when the widths are equal.
  for (std::size_t i = 0; i + 3 < px.size() && i + 3 < tp.size(); i += 4) {
    // The top's alpha alone weighs the colours: a base value of 200 under 255 at alpha 51 (0.2)
    // gives 211. The base's own alpha is not weighed in, so this suits marks that lie on an opaque
    // part of the base.
    float a = tp[i + 3] / 255.0f;
    for (int k = 0; k < 3; ++k)
      px[i + k] = static_cast<std::uint8_t>(std::lround(px[i + k] * (1 - a) + tp[i + k] * a));
    // Keeping the larger alpha means a translucent mark never makes a solid tile see-through.
    px[i + 3] = static_cast<std::uint8_t>(std::max<int>(px[i + 3], tp[i + 3]));
  }
  return Texture::fromPixels(base.width(), base.height(), std::move(px));
}

// The level tiles, 260 x 240 (a 130 x 120 button at scale 2). An open tile carries three empty
// star slots where the button's star pictures appear; a locked one a padlock.
Texture levelTile(bool open) {
  const int w = 260, h = 240;
  Texture base = face(w, h, open ? Color{0.20f, 0.58f, 0.98f, 1} : Color{0.58f, 0.63f, 0.72f, 1}, 0.2f, 14);
  // face() returns a finished Texture, so the marks go on a second canvas of the same size and are
  // merged by over().
  Painter p(w, h, kClearBlack);
  if (open) {
    // The slot centres are at x 60, 130 and 200, symmetrical about the tile's middle. They have to
    // stay in step with where the button puts its star pictures.
    for (int i = 0; i < 3; ++i)
      p.paint(polygon(starPoints({60.0f + 70 * i, 180}, 31, 14)), Color{0.05f, 0.15f, 0.40f, 0.35f});
  } else {
    padlock(p, {w / 2.0f, h * 0.42f}, 170);
  }
  return over(base, p.texture());
}

Texture roundButton(Color base) {
  const int n = 176;
  Painter p(n, n, kClearBlack);
  Vec2 c{n / 2.0f, n / 2.0f - 5};
  // With n = 176 the radius is 80 and the centre is at y 83: the face spans y 3 to 163 and its
  // darker copy, 9 lower, ends at 172, still on the canvas.
  float r = n / 2.0f - 8;
  p.paint(circle({c.x, c.y + 9}, r), shade(base, 0.6f));
  p.paint(circle(c, r), vertical(lighten(base, 0.25f), shade(base, 0.9f), c.y - r, c.y + r));
  p.paint(intersect(circle({c.x, c.y - r * 0.35f}, r * 0.7f), circle(c, r - 6)), Color{1, 1, 1, 0.14f});
  p.outline(circle(c, r), 5, shade(base, 0.68f));
  return p.texture();
}

// White icons on a transparent ground, drawn on a 128-pixel square.
constexpr int kIcon = 128;
const Color kIconWhite{1, 1, 1, 1};

Texture icon(const Sdf& shape) {
  Painter p(kIcon, kIcon, kClearBlack);
  // The shadow goes down first, 4 pixels lower, so that the white shape covers all but its lower
  // edge.
  p.shadow(shape, {0, 4}, 3, Color{0, 0, 0, 0.25f});
  p.paint(shape, kIconWhite);
  return p.texture();
}

Sdf homeShape() {
  Sdf roof = polygon({{64, 14}, {116, 60}, {104, 60}, {64, 26}, {24, 60}, {12, 60}});
  Sdf roofFull = unite(roof, capsule({64, 18}, {114, 62}, 7));
  roofFull = unite(roofFull, capsule({64, 18}, {14, 62}, 7));
  // The door reaches y 115 while the wall ends at 114, so the cut runs out through the bottom and
  // leaves no sill.
  Sdf house = subtract(box({64, 84}, {34, 30}, 6), box({64, 96}, {11, 19}, 3));
  return unite(roofFull, house);
}

Sdf retryShape() {
  Vec2 c{64, 66};
  Sdf a = arc(ring(c, 38, 14), c, 320, 250);
  // The arrow head at the arc's end (top, pointing right).
  float end = 250 * kDegToRad;
  // This is where the head is attached, not its point. At 250 degrees on radius 38 it is about
  // (51, 30), left of the top, and the head's point lies 30 pixels further right.
  Vec2 tip{c.x + 38 * std::cos(end), c.y + 38 * std::sin(end)};
  Sdf head = polygon({{tip.x - 4, tip.y - 24}, {tip.x + 30, tip.y + 2}, {tip.x - 4, tip.y + 26}});
  return unite(a, head);
}

Sdf hintShape() {
  Sdf bulb = circle({64, 52}, 34);
  Sdf neck = box({64, 88}, {17, 12}, 4);
  Sdf base = unite(box({64, 106}, {14, 5}, 4), box({64, 118}, {9, 4}, 3));
  Sdf shine = capsule({48, 42}, {56, 32}, 5);
  // The shine is subtracted before the base is joined, which leaves a clear streak in the bulb.
  // The base pieces start at y 101 and 114, just below the parts above them, so thin gaps suggest
  // the screw thread.
  return unite(subtract(unite(bulb, neck), shine), base);
}

Sdf videoShape() {
  Sdf body = box({54, 64}, {40, 30}, 10);
  // The lens starts at x 96 and the body ends at 94; the 2-pixel gap keeps them apart as two
  // parts.
  Sdf lens = polygon({{96, 54}, {120, 38}, {120, 90}, {96, 74}});
  Sdf play = polygon({{44, 48}, {72, 64}, {44, 80}});
  return unite(subtract(body, play), lens);
}

Sdf playShape() { return polygon({{40, 22}, {108, 64}, {40, 106}}); }

Sdf closeShape() { return unite(capsule({32, 32}, {96, 96}, 11), capsule({96, 32}, {32, 96}, 11)); }

Sdf gearShape() {
  Vec2 c{64, 64};
  Sdf s = circle(c, 34);
  for (int i = 0; i < 8; ++i) {
    float a = i * 45 * kDegToRad;
    Vec2 d{std::cos(a), std::sin(a)};
    // A tooth starts 30 from the centre, inside the disc of radius 34, so it joins without a seam.
    // The hole is cut after the loop, once the teeth are on.
    s = unite(s, capsule(c + d * 30, c + d * 46, 9));
  }
  return subtract(s, circle(c, 15));
}

Texture wheelIcon() {
  // This icon needs several colours, so it cannot go through icon(), which paints a single shape
  // in white.
  Painter p(kIcon, kIcon, kClearBlack);
  Vec2 c{64, 64};
  const Color sectors[] = {{1, 0.35f, 0.35f, 1}, {1, 0.8f, 0.2f, 1}, {0.3f, 0.75f, 1, 1},
                           {0.45f, 0.9f, 0.45f, 1}, {0.85f, 0.45f, 1, 1}, {1, 0.6f, 0.25f, 1}};
  p.shadow(circle(c, 56), {0, 4}, 3, Color{0, 0, 0, 0.25f});
  for (int i = 0; i < 6; ++i)
    p.paint(arc(circle(c, 52), c, 60.0f * i, 60.0f * (i + 1)), sectors[i]);
  // The ring is painted over the sectors to hide their outer edge at radius 52, and the hub hides
  // the point where they meet.
  p.paint(ring(c, 54, 8), kIconWhite);
  p.paint(circle(c, 11), kIconWhite);
  p.paint(polygon({{52, 2}, {76, 2}, {64, 24}}), Color{0.9f, 0.2f, 0.25f, 1});
  return p.texture();
}

Texture coinPicture() {
  const int n = 112;
  Painter p(n, n, kClearBlack);
  Vec2 c{n / 2.0f, n / 2.0f};
  Sdf s = circle(c, n / 2.0f - 3);
  p.paint(s, vertical(Color{1.0f, 0.88f, 0.32f, 1}, Color{0.96f, 0.62f, 0.10f, 1}, 0, n));
  p.outline(s, 6, Color{0.75f, 0.45f, 0.05f, 1});
  p.paint(ring(c, n * 0.31f, 4), Color{1, 0.96f, 0.65f, 0.9f});
  p.paint(box(c, {n * 0.07f, n * 0.2f}, n * 0.05f), Color{0.82f, 0.52f, 0.07f, 1});
  return p.texture();
}

Texture badge(Color base, int w, int h) {
  Painter p(w, h, kClearBlack);
  // The corner radius equals the half height, so the ends are half circles: 37 for an 80-high
  // badge.
  Sdf s = box({w / 2.0f, h / 2.0f}, {w / 2.0f - 3, h / 2.0f - 3}, h / 2.0f - 3);
  p.paint(s, vertical(lighten(base, 0.2f), shade(base, 0.88f), 0, h));
  p.outline(s, 5, Color{1, 1, 1, 1});
  return p.texture();
}

Texture card() {
  const int w = 880, h = 1000;
  Painter p(w, h, kClearBlack);
  // The card spans y 14 to 970 of 1000. The wider margin below is room for the shadow, which is
  // shifted down by 14.
  Sdf s = box({w / 2.0f, h / 2.0f - 8}, {w / 2.0f - 14, h / 2.0f - 22}, 60);
  p.shadow(s, {0, 14}, 16, Color{0.05f, 0.1f, 0.25f, 0.35f});
  p.paint(s, vertical(Color{1, 1, 1, 1}, Color{0.90f, 0.95f, 1.0f, 1}, 0, h));
  p.outline(s, 10, Color{0.33f, 0.60f, 0.95f, 1});
  return p.texture();
}

Texture ribbon() {
  const int w = 760, h = 170;
  Painter p(w, h, kClearBlack);
  Color base{0.98f, 0.45f, 0.36f, 1};
  Sdf tailL = polygon({{0, 60}, {110, 60}, {110, 160}, {0, 160}, {40, 110}});
  Sdf tailR = polygon({{w - 110.0f, 60}, {float(w), 60}, {w - 40.0f, 110}, {float(w), 160}, {w - 110.0f, 160}});
  p.paint(tailL, shade(base, 0.72f));
  p.paint(tailR, shade(base, 0.72f));
  // The band spans x 70 to 690 and is painted after the tails, so it covers the inner 40 pixels of
  // both and they seem to fold behind it. Its gradient runs over its own height, y 10 to 134.
  Sdf band = box({w / 2.0f, 72}, {w / 2.0f - 70, 62}, 16);
  p.paint(band, vertical(lighten(base, 0.15f), shade(base, 0.9f), 10, 134));
  p.outline(band, 5, shade(base, 0.65f));
  return p.texture();
}

Texture menuBackground() {
  const int w = 270, h = 480;
  Painter p(w, h, kClearBlack);
  // A constant -1 counts as inside at any position, so the gradient fills the whole canvas.
  p.paint([](Vec2) { return -1.0f; },
          vertical(Color{0.36f, 0.74f, 0.98f, 1}, Color{0.75f, 0.92f, 1.0f, 1}, 0, h));
  // Soft bubbles rising through the picture.
  struct B {
    float x, y, r, a;
  };
  const B bubbles[] = {{30, 60, 18, 0.16f}, {230, 40, 26, 0.12f}, {200, 150, 12, 0.18f}, {50, 250, 30, 0.10f},
                       {240, 300, 16, 0.15f}, {120, 380, 22, 0.10f}, {20, 440, 12, 0.18f}, {150, 90, 9, 0.2f}};
  for (const B& b : bubbles) p.paint(circle({b.x, b.y}, b.r), Color{1, 1, 1, b.a});
  // Gentle waves at the bottom.
  p.paint([h](Vec2 q) { return (h - 70 + 10 * std::sin(q.x / 22.0f)) - q.y; }, Color{0.25f, 0.62f, 0.95f, 0.35f});
  // The nearer wave has its surface at y 432 to 448, below the first one's 400 to 420, so the two
  // translucent layers add up to a deeper blue at the bottom.
  p.paint([h](Vec2 q) { return (h - 40 + 8 * std::sin(q.x / 17.0f + 1.5f)) - q.y; }, Color{0.18f, 0.52f, 0.90f, 0.45f});
  return p.texture();
}

Texture spinner() {
  const int n = 128;
  Painter p(n, n, kClearBlack);
  Vec2 c{n / 2.0f, n / 2.0f};
  for (int i = 0; i < 10; ++i) {
    float a = i * 36 * kDegToRad;
    Vec2 d{std::cos(a), std::sin(a)};
    // Size and opacity grow with the angle, from radius 5 at 0.25 to 13.1 at 0.925, which gives a
    // tail and a head running clockwise. The largest dot reaches 57.1 from the centre, inside the
    // canvas's 64.
    p.paint(circle(c + d * 44, 5.0f + i * 0.9f), Color{1, 1, 1, 0.25f + 0.075f * i});
  }
  return p.texture();
}

// The main menu's picture: a glass with water, a drawn line guiding drops into it.
Texture heroGlass() {
  const int w = 560, h = 560;
  Painter p(w, h, kClearBlack);
  Color glassEdge{1, 1, 1, 0.95f};
  Sdf outer = polygon({{150, 230}, {410, 230}, {385, 520}, {175, 520}});
  Sdf inner = polygon({{172, 236}, {388, 236}, {366, 500}, {194, 500}});
  p.shadow(outer, {0, 12}, 14, Color{0.05f, 0.2f, 0.45f, 0.3f});
  p.paint(outer, Color{1, 1, 1, 0.35f});
  // The water is the inside of the glass below a wavy line at y 332 to 348. Cutting it from the
  // inner shape makes it follow the slanted walls.
  Sdf water = intersect(inner, [](Vec2 q) { return (340 + 8 * std::sin(q.x / 18.0f)) - q.y; });
  p.paint(water, vertical(Color{0.35f, 0.72f, 1.0f, 0.95f}, Color{0.12f, 0.45f, 0.92f, 0.95f}, 330, 500));
  p.outline(outer, 10, glassEdge);
  p.paint(capsule({198, 270}, {214, 470}, 7), Color{1, 1, 1, 0.55f});
  // Falling drops and the line that guides them.
  const Vec2 drops[] = {{88, 40}, {112, 78}, {140, 112}, {176, 142}, {214, 176}, {252, 212}, {276, 262}};
  for (Vec2 d : drops) p.paint(circle(d, 13), Color{0.22f, 0.58f, 1.0f, 1});
  // The line's lower end at (240, 250) is below the rim at y 230 and between the walls, so it
  // visibly leads into the glass.
  Sdf line = unite(capsule({40, 150}, {150, 200}, 8), capsule({150, 200}, {240, 250}, 8));
  p.paint(line, Color{0.18f, 0.2f, 0.28f, 1});
  // A smiling face on the glass.
  p.paint(circle({250, 420}, 10), Color{0.1f, 0.2f, 0.4f, 1});
  p.paint(circle({310, 420}, 10), Color{0.1f, 0.2f, 0.4f, 1});
  // Only the part of the ring below y 446 is kept, which turns the circle into a smile.
  p.paint(intersect(ring({280, 438}, 26, 8), [](Vec2 q) { return 446 - q.y; }), Color{0.1f, 0.2f, 0.4f, 1});
  return p.texture();
}

Texture topBar() {
  const int w = 300, h = 100;
  Painter p(w, h, kClearBlack);
  Sdf s = box({w / 2.0f, h / 2.0f}, {w / 2.0f - 4, h / 2.0f - 6}, h / 2.0f - 6);
  p.paint(s, Color{0.05f, 0.18f, 0.40f, 0.45f});
  p.outline(s, 4, Color{1, 1, 1, 0.6f});
  return p.texture();
}

}  // namespace

void registerMenuPictures() {
  // Each with its size, so a picture is painted only when it is first drawn.
  auto add = [](const char* name, int w, int h, std::function<Texture()> paint) {
    pictures::registerPicture(name, w, h, std::move(paint));
  };
  // The size here repeats the canvas size set in the paint function, so change both together. The
  // paint functions capture nothing and can run long after this call has returned.
  add(kLevelUnlockPicture, 260, 240, [] { return levelTile(true); });
  add(kLevelLockPicture, 260, 240, [] { return levelTile(false); });
  add(kStarOn, 96, 96, [] { return starPicture(96); });
  add(kButtonGreen, 520, 180, [] { return face(520, 180, Color{0.30f, 0.80f, 0.32f, 1}, 0.45f, 16); });
  add(kButtonBlue, 520, 180, [] { return face(520, 180, Color{0.22f, 0.56f, 0.96f, 1}, 0.45f, 16); });
  add(kButtonOrange, 520, 180, [] { return face(520, 180, Color{1.0f, 0.62f, 0.18f, 1}, 0.45f, 16); });
  add(kButtonPink, 520, 180, [] { return face(520, 180, Color{0.95f, 0.36f, 0.55f, 1}, 0.45f, 16); });
  add(kRoundBlue, 176, 176, [] { return roundButton(Color{0.22f, 0.56f, 0.96f, 1}); });
  add(kRoundOrange, 176, 176, [] { return roundButton(Color{1.0f, 0.62f, 0.18f, 1}); });
  add(kRoundGreen, 176, 176, [] { return roundButton(Color{0.30f, 0.80f, 0.32f, 1}); });
  add(kIconHome, kIcon, kIcon, [] { return icon(homeShape()); });
  add(kIconRetry, kIcon, kIcon, [] { return icon(retryShape()); });
  add(kIconHint, kIcon, kIcon, [] { return icon(hintShape()); });
  add(kIconVideo, kIcon, kIcon, [] { return icon(videoShape()); });
  add(kIconSettings, kIcon, kIcon, [] { return icon(gearShape()); });
  add(kIconPlay, kIcon, kIcon, [] { return icon(playShape()); });
  add(kIconClose, kIcon, kIcon, [] { return icon(closeShape()); });
  add(kIconWheel, kIcon, kIcon, [] { return wheelIcon(); });
  add(kCoin, 112, 112, [] { return coinPicture(); });
  add(kBadgeRed, 120, 80, [] { return badge(Color{0.93f, 0.26f, 0.30f, 1}, 120, 80); });
  add(kBadgeGold, 160, 80, [] { return badge(Color{1.0f, 0.72f, 0.15f, 1}, 160, 80); });
  add(kBadgePurple, 120, 80, [] { return badge(Color{0.62f, 0.36f, 0.95f, 1}, 120, 80); });
  add(kCard, 880, 1000, [] { return card(); });
  add(kRibbon, 760, 170, [] { return ribbon(); });
  add(kMenuBackground, 270, 480, [] { return menuBackground(); });
  add(kSpinner, 128, 128, [] { return spinner(); });
  add(kHeroGlass, 560, 560, [] { return heroGlass(); });
  add(kTopBar, 300, 100, [] { return topBar(); });
}

}  // namespace brim::menu_art
