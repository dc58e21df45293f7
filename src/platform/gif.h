// GIFs: decoding an animated GIF into full-canvas RGBA frames, encoding one from indexed frames,
// and the GIF player component that carries one GIF's decoding state.
//
// Backed by giflib (Debian's libgif). The decoder composes each frame itself on a canvas of the
// logical screen's size: the canvas starts transparent, a frame's pixels are drawn into its
// rectangle (its transparent index leaves the canvas as it was), the composed canvas is the
// frame's picture, and then the frame's disposal mode applies: 0 and 1 keep the canvas, 2 clears
// the frame's rectangle to transparent, 3 puts back the canvas as it was before the frame.
// Interlaced frames are de-interlaced; a pixel index outside the colour table is transparent.
// A frame's delay is its graphic control extension's delay / 100 s, 1/60 s without one, and
// 0.1 s when that comes out at 0. The Netscape loop count is read (0: for ever).
// Notes: bad input never crashes. Anything that is not a complete GIF (a truncated file, an
// image outside the limits below, no frame at all) gives nothing and the reason. Thread-safe: no
// shared state, so a worker thread may decode while the game goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/image.h"

namespace brim {

/// The longest canvas side the decoder accepts, in pixels (a texture may be no longer).
inline constexpr int kGifMaxSide = 4096;
/// The largest canvas the decoder accepts, in pixels (width times height).
inline constexpr std::int64_t kGifMaxCanvasPixels = std::int64_t{2048} * 2048;
/// The most frames the decoder accepts.
inline constexpr int kGifMaxFrames = 4096;
/// The most bytes of composed frames one GIF may take (frames * width * height * 4).
inline constexpr std::int64_t kGifMaxComposedBytes = std::int64_t{256} << 20;

/// How a texture is sampled when drawn larger or smaller.
enum class GifFilterMode { Point, Bilinear };
/// How a texture is sampled beyond its edges.
enum class GifWrapMode { Clamp, Repeat };

/// One composed frame: the whole canvas and how long it shows.
struct GifFrame {
  Texture texture;  ///< canvas-sized RGBA picture
  float delay = 0;  ///< seconds
};

/// A decoded GIF.
struct GifImage {
  std::vector<GifFrame> frames;  ///< in file order, at least one
  int loopCount = 0;             ///< Netscape loop count (0: for ever, also when absent)
  int width = 0;                 ///< canvas width in pixels
  int height = 0;                ///< canvas height in pixels
};

/// Decodes GIF bytes into composed frames; nothing (with `why` filled when given) when the bytes
/// are not a decodable GIF.
std::optional<GifImage> decodeGif(std::string_view bytes, std::string* why = nullptr);
/// Whether the bytes start like a GIF ("GIF87a" or "GIF89a").
bool looksLikeGif(std::string_view bytes);

/// One frame to encode: a rectangle of colour-table indices placed on the canvas.
struct GifFrameDef {
  int left = 0, top = 0;             ///< place on the canvas
  int width = 0, height = 0;         ///< size of the rectangle
  std::vector<std::uint8_t> pixels;  ///< width * height indices, row-major, top row first
  int delayCs = 10;                  ///< delay in hundredths of a second
  int disposal = 0;                  ///< disposal mode 0 to 3
  int transparentIndex = -1;         ///< index drawn as transparent; -1: none
  bool control = true;               ///< false: no graphic control extension for this frame
  bool interlaced = false;           ///< store the rows interlaced
};

/// A GIF to encode.
struct GifDef {
  int width = 0, height = 0;  ///< canvas size
  std::vector<Color> palette; ///< global colour table (1 to 256 colours; alpha ignored)
  int loopCount = 0;          ///< Netscape loop count; -1 writes no loop extension
  std::vector<GifFrameDef> frames;  ///< the frames in order
};

/// Encodes a GIF89a file; empty when the definition is unusable (no frames, a frame outside the
/// canvas, a wrong pixel count, a palette of no or more than 256 colours).
std::string encodeGif(const GifDef& def);

/// The GIF player: here it only carries one GIF's decoding state between the download, the
/// decoder and the cache (its playing and paused states are not used by the game).
class GifPlayer : public Component {
 public:
  /// Where the player is.
  enum class State { None, Loading, Ready, Playing, Pause };
  State nowState = State::None;                   ///< current state
  std::optional<std::vector<GifFrame>> gifTextures;  ///< the frames once decoded
  int loopCount = 0;                              ///< from the decoded GIF
  int width = 0;                                  ///< canvas width of the decoded GIF
  int height = 0;                                 ///< canvas height of the decoded GIF
  GifFilterMode filterMode = GifFilterMode::Point;  ///< sampling the frames are made for
  GifWrapMode wrapMode = GifWrapMode::Clamp;        ///< edge sampling the frames are made for
  bool outputDebugLog = false;                    ///< log what the decoder does
};

/// Keeps a picture's rectangle in a GIF's proportions: the height stays and the width follows.
class GifAspectKeeper : public Component {
 public:
  /// The last size given.
  int width = 0, height = 0;
  /// Takes the GIF's size and fits the RectTransform on the same entity, when there is one.
  void FixAspectRatio(int w, int h);
};

}  // namespace brim
