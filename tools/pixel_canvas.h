// A plain RGBA8 canvas for the tools' pictures (contact sheets, charts): filled rectangles,
// pasted textures and numbers in a small 3 x 5 digit font, so a tool needs no font to label
// what it draws.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image.h"

namespace brim {

/// An RGBA8 canvas, top row first.
struct PixelCanvas {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
  /// Digits are drawn in blocks of this many pixels.
  static constexpr int kDigitScale = 4;

  /// A canvas of `width` x `height` filled with `ground`.
  PixelCanvas(int width, int height, const std::uint8_t ground[4])
      : w(width), h(height), px(static_cast<std::size_t>(width) * height * 4) {
    for (std::size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], ground, 4);
  }
  /// One pixel; outside the canvas nothing happens.
  void set(int x, int y, const std::uint8_t c[4]) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::memcpy(&px[(static_cast<std::size_t>(y) * w + x) * 4], c, 4);
  }
  /// A filled rectangle, top left at (x0, y0).
  void fill(int x0, int y0, int fw, int fh, const std::uint8_t c[4]) {
    for (int y = y0; y < y0 + fh; ++y)
      for (int x = x0; x < x0 + fw; ++x) set(x, y, c);
  }
  /// A texture pasted opaque with its top left at (x0, y0).
  void blit(const Texture& t, int x0, int y0) {
    const auto& src = t.pixels();
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        std::uint8_t c[4];
        std::memcpy(c, &src[(static_cast<std::size_t>(y) * t.width() + x) * 4], 4);
        c[3] = 255;
        set(x0 + x, y0 + y, c);
      }
  }
  /// Width in pixels of `number` as digits() draws it at `scale`.
  static int digitsWidth(int number, int scale = kDigitScale) {
    return static_cast<int>(std::to_string(number).size()) * 4 * scale - scale;
  }
  /// A non-negative number in the digit font, top left at (x0, y0), 5 * scale pixels tall.
  void digits(int number, int x0, int y0, const std::uint8_t ink[4], int scale = kDigitScale) {
    // Five rows of three bits, top row first.
    static constexpr std::uint8_t kFont[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    };
    const std::string text = std::to_string(number);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') continue;
      const std::uint8_t* rows = kFont[text[i] - '0'];
      const int dx = x0 + static_cast<int>(i) * 4 * scale;
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (rows[r] & (4 >> c)) fill(dx + c * scale, y0 + r * scale, scale, scale, ink);
    }
  }
  /// A number in white on a dark plate, top left at (x0, y0).
  void label(int number, int x0, int y0) {
    const int pad = kDigitScale, ch = 5 * kDigitScale;
    const std::uint8_t plate[4] = {20, 24, 34, 255}, ink[4] = {255, 255, 255, 255};
    fill(x0, y0, digitsWidth(number) + 2 * pad, ch + 2 * pad, plate);
    digits(number, x0 + pad, y0 + pad, ink);
  }
  /// The canvas as a texture.
  Texture texture() const { return Texture::fromPixels(w, h, px.data()); }
};

}  // namespace brim
