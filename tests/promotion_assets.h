// The promotion pictures that the reference service serves (assets/promotion/), made by our own
// code: two animated GIFs (a drop bouncing in a glass over a partly transparent background, and
// stars that come and go with disposal modes 1 and 3) and one still picture. The committed files must
// equal what these builders make (tests/promotion_assets_test.cpp checks and, with
// BRIMLET_WRITE_PROMOTION_ASSETS=1, rewrites them).
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/gif.h"
#include "platform/image.h"

namespace brim::test {

/// "bounce.gif": 12 frames, 160 x 120; a blue drop falls into a glass and bounces.
inline std::string bounceGif() {
  const int w = 160, h = 120;
  GifDef def;
  def.width = w;
  def.height = h;
  def.palette = {Color::rgb255(250, 244, 226), Color::rgb255(40, 120, 220), Color::rgb255(30, 60, 110),
                 Color::rgb255(170, 220, 250), Color::rgb255(255, 255, 255)};
  for (int i = 0; i < 12; ++i) {
    GifFrameDef f;
    f.width = w;
    f.height = h;
    f.delayCs = 8;
    f.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    auto set = [&](int x, int y, int c) {
      if (x >= 0 && y >= 0 && x < w && y < h) f.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(c);
    };
    // The glass: two walls and a floor; water rises a little each frame.
    for (int y = 50; y < 110; ++y) {
      for (int t = 0; t < 4; ++t) set(50 + t, y, 2), set(106 + t, y, 2);
    }
    for (int x = 50; x < 110; ++x)
      for (int t = 0; t < 4; ++t) set(x, 106 + t, 2);
    for (int y = 100 - i * 2; y < 106; ++y)
      for (int x = 54; x < 106; ++x) set(x, y, 3);
    // The drop: falls with gravity and bounces at the water.
    float t = static_cast<float>(i) / 11.0f;
    float cy = 15 + 75 * std::abs(std::sin(t * 3.14159f * 1.5f));
    for (int y = -9; y <= 9; ++y)
      for (int x = -9; x <= 9; ++x)
        if (x * x + y * y <= 81) set(80 + x, static_cast<int>(cy) + y, (x + 3) * (x + 3) + (y + 3) * (y + 3) < 8 ? 4 : 1);
    def.frames.push_back(std::move(f));
  }
  return encodeGif(def);
}

/// "stars.gif": 8 frames, 120 x 120; stars drawn as sub-rectangles with transparency, kept
/// (disposal 1) and taken back (disposal 3) in turn.
inline std::string starsGif() {
  const int w = 120, h = 120;
  GifDef def;
  def.width = w;
  def.height = h;
  def.palette = {Color::rgb255(20, 30, 70), Color::rgb255(255, 210, 60), Color::rgb255(255, 150, 40),
                 Color::rgb255(0, 0, 0)};
  GifFrameDef sky;
  sky.width = w;
  sky.height = h;
  sky.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  sky.delayCs = 15;
  def.frames.push_back(sky);
  for (int i = 0; i < 7; ++i) {
    GifFrameDef f;
    f.width = f.height = 30;
    f.left = 10 + (i * 37) % 80;
    f.top = 10 + (i * 53) % 80;
    f.transparentIndex = 3;
    f.disposal = i % 2 ? 3 : 1;  // a star that stays, then one that goes again
    f.delayCs = 15;
    f.pixels.assign(900, 3);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        float dx = std::abs(x - 14.5f), dy = std::abs(y - 14.5f);
        if (dx + dy < 15 && (dx < 3 || dy < 3 || dx + dy < 8)) f.pixels[y * 30 + x] = i % 2 ? 1 : 2;
      }
    def.frames.push_back(std::move(f));
  }
  return encodeGif(def);
}

/// "puzzle.png": a still picture, 160 x 120: a drawn line leading into a glass on a warm sky.
inline std::string puzzlePng() {
  const int w = 160, h = 120;
  Texture sky = makeGradient(w, h, Color::rgb255(255, 214, 150), Color::rgb255(250, 120, 90));
  std::vector<std::uint8_t> px = sky.pixels();
  auto paint = [&](int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
    p[0] = static_cast<std::uint8_t>(c.r * 255);
    p[1] = static_cast<std::uint8_t>(c.g * 255);
    p[2] = static_cast<std::uint8_t>(c.b * 255);
    p[3] = 255;
  };
  const Color ink = Color::rgb255(40, 40, 60), glass = Color::rgb255(30, 60, 110), water = Color::rgb255(60, 150, 230);
  for (int x = 15; x < 95; ++x)  // the drawn line, falling to the right
    for (int t = -2; t <= 2; ++t) paint(x, 30 + (x - 15) / 2 + t, ink);
  for (int y = 60; y < 110; ++y)
    for (int t = 0; t < 4; ++t) paint(100 + t, y, glass), paint(140 + t, y, glass);
  for (int x = 100; x < 144; ++x)
    for (int t = 0; t < 4; ++t) paint(x, 106 + t, glass);
  for (int y = 85; y < 106; ++y)
    for (int x = 104; x < 140; ++x) paint(x, y, water);
  return Texture::fromPixels(w, h, std::move(px)).encodePng();
}

/// Every served picture with its file name.
inline std::vector<std::pair<std::string, std::string>> promotionAssets() {
  return {{"bounce.gif", bounceGif()}, {"stars.gif", starsGif()}, {"puzzle.png", puzzlePng()}};
}

}  // namespace brim::test
