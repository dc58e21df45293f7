// Images: textures held as RGBA8 pixels, PNG/JPEG decoding, PNG encoding, and pictures drawn by our
// own code (circles, rounded rectangles, triangles, gradients, stars).
//
// Backed by SDL_image for decoding and PNG encoding. A texture keeps its pixels on the CPU side and
// never changes after it is made, so copies are cheap (shared) and the renderer can upload each one
// once and cache it by `id()`. A texture survives a renderer restart and can be re-encoded at any time.
// Failures (a file that is missing, bytes that are no image) give an empty texture and one log line.
// The procedural pictures are anti-aliased by coverage: edges are soft over about one pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geom.h"

namespace brim {

/// The channels a PNG is written with.
enum class PngChannels {
  Rgba,  ///< red, green, blue and alpha
  Rgb,   ///< red, green and blue; the alpha is dropped (an opaque picture, a smaller file)
};

/// A GPU/CPU texture handle (shared; cheap to copy); empty when invalid.
class Texture {
 public:
  /// An empty (invalid) texture.
  Texture() = default;
  /// From RGBA8 pixels, bytes in memory order R,G,B,A, row-major, top row first.
  static Texture fromPixels(int width, int height, const std::uint8_t* rgba);
  /// From a pixel vector of width * height * 4 bytes (moved in, no copy).
  static Texture fromPixels(int width, int height, std::vector<std::uint8_t> rgba);
  /// Decodes PNG or JPEG bytes (SDL_image); empty Texture + a log line on failure.
  static Texture fromEncoded(std::string_view bytes);
  /// Loads a PNG/JPEG file; empty Texture + a log line on failure.
  static Texture fromFile(const std::filesystem::path& file);
  /// A picture of a known size whose pixels `paint` makes the first time they are read (drawn,
  /// saved or sampled), once, on whichever thread reads first; a run that never shows it never
  /// paints it. `paint` should return a texture of that size; another size or an empty result
  /// gives transparent pixels and one log line. Empty when a side is not positive.
  static Texture deferred(int width, int height, std::function<Texture()> paint);
  /// Whether the pixels exist yet (false only for a deferred picture that nothing has read).
  bool painted() const;

  /// Whether the texture holds pixels.
  bool valid() const { return d_ != nullptr; }
  /// Width in pixels (0 when invalid).
  int width() const { return d_ ? d_->w : 0; }
  /// Height in pixels (0 when invalid).
  int height() const { return d_ ? d_->h : 0; }
  /// The RGBA8 pixels (kept on the CPU side so textures survive a renderer restart and can be re-encoded).
  const std::vector<std::uint8_t>& pixels() const;
  /// The colour of one pixel (transparent black outside the texture).
  Color pixel(int x, int y) const;
  /// PNG encoding of the pixels (empty string when invalid or when encoding fails).
  std::string encodePng(PngChannels channels = PngChannels::Rgba) const;
  /// Writes the PNG encoding to a file, replacing it whole; false (and a log line) on failure.
  bool savePng(const std::filesystem::path& file, PngChannels channels = PngChannels::Rgba) const;
  /// A process-unique number for this picture (0 when invalid); copies share it.
  std::uint64_t id() const { return d_ ? d_->id : 0; }

 private:
  struct Data {
    int w = 0;
    int h = 0;
    mutable std::vector<std::uint8_t> px;   // filled on first read when `paint` is set
    std::uint64_t id = 0;
    mutable std::function<Texture()> paint;  // the deferred painter, dropped once it has run
    mutable std::once_flag once;
  };
  const Data* ready() const;
  std::shared_ptr<const Data> d_;
};

/// A filled disc with an optional outline band inside its edge.
Texture makeCircle(int diameterPx, Color fill, Color outline = {0, 0, 0, 0}, float outlineWidthPx = 0);
/// A rectangle with rounded corners (radius in pixels) and an optional outline band.
Texture makeRoundedRect(int widthPx, int heightPx, float radiusPx, Color fill,
                        Color outline = {0, 0, 0, 0}, float outlineWidthPx = 0);
/// An isosceles triangle with its apex at the top centre and its base along the bottom edge.
Texture makeTriangle(int widthPx, int heightPx, Color fill, Color outline = {0, 0, 0, 0},
                     float outlineWidthPx = 0);
/// A linear gradient from `from` to `to`: top to bottom, or left to right when `horizontal`.
Texture makeGradient(int widthPx, int heightPx, Color from, Color to, bool horizontal = false);
/// A star with `points` tips; `innerRatio` is the inner radius over the outer one.
Texture makeStar(int diameterPx, Color fill, Color outline = {0, 0, 0, 0}, float outlineWidthPx = 0,
                 int points = 5, float innerRatio = 0.45f);
/// A filled convex or concave polygon (points in pixels, y down) on a canvas of the given size.
Texture makePolygon(int widthPx, int heightPx, const std::vector<Vec2>& points, Color fill,
                    Color outline = {0, 0, 0, 0}, float outlineWidthPx = 0);

}  // namespace brim
