#include "app/icon.h"

#include "app/paint.h"

namespace brim::app {

using namespace paint;

Texture appIcon(int size) {
  const float s = static_cast<float>(size);
  Painter p(size, size, kClearWhite);
  auto at = [s](float x, float y) { return Vec2{x * s, y * s}; };  // fractions of the tile
  // The tile: a rounded square, sky at the top, paler at the bottom.
  Sdf tile = box(at(0.5f, 0.5f), Vec2{0.46f, 0.46f} * s, 0.2f * s);
  p.shadow(tile, at(0, 0.015f), 0.03f * s, Color{0.1f, 0.2f, 0.35f, 0.35f});
  p.paint(tile, vertical(Color{0.55f, 0.8f, 1.0f, 1}, Color{0.9f, 0.96f, 1.0f, 1}, 0.05f * s, 0.95f * s));
  // The drawn line: a thick dark stroke sloping down to the glass's rim.
  p.paint(capsule(at(0.2f, 0.3f), at(0.5f, 0.45f), 0.035f * s), Color{0.16f, 0.17f, 0.22f, 1});
  // Water drops running down the line and into the glass.
  for (float t : {0.25f, 0.5f, 0.75f}) {
    Vec2 c = at(0.2f + 0.3f * t, 0.3f + 0.15f * t - 0.055f);
    p.paint(circle(c, 0.03f * s), Color{0.2f, 0.55f, 0.95f, 1});
  }
  // The glass: water inside, then the clear walls and foot over it.
  Sdf inside = box(at(0.62f, 0.66f), Vec2{0.15f, 0.18f} * s, 0.02f * s);
  p.paint(intersect(inside, [s](Vec2 q) { return 0.62f * s - q.y; }), Color{0.25f, 0.6f, 1.0f, 0.9f});
  Color wall{0.85f, 0.93f, 1.0f, 0.95f}, edge{0.3f, 0.5f, 0.75f, 1};
  for (const Sdf& part : {box(at(0.465f, 0.65f), Vec2{0.018f, 0.2f} * s, 0.012f * s),
                          box(at(0.775f, 0.65f), Vec2{0.018f, 0.2f} * s, 0.012f * s),
                          box(at(0.62f, 0.855f), Vec2{0.175f, 0.025f} * s, 0.015f * s)}) {
    p.paint(part, wall);
    p.outline(part, size >= 128 ? 2.0f : 1.0f, edge);
  }
  return p.texture();
}

}  // namespace brim::app
