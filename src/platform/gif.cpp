// The GIF decoder and encoder on giflib's record-level calls. DGifSlurp is not used: it allocates
// every frame at the size the file claims before anything is checked, so a hostile header could
// ask for gigabytes. Here each frame's size is checked against the limits first.
#include "platform/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/log.h"
#include "platform/ui_layout.h"

namespace brim {

namespace {

// A read cursor over the caller's bytes. The view owns nothing, so the bytes must outlive the
// decode, and `at` never passes the end, which keeps the subtraction in readMemory from wrapping.
struct MemoryReader {
  std::string_view bytes;
  std::size_t at = 0;
};

// giflib's input callback. It hands over at most what is left: asked for 256 bytes with 10
// remaining it returns 10, and giflib takes the short count as a read error, which is how
// truncation surfaces in decodeGif.
int readMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  if (n <= 0) return 0;
  std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), r->bytes.size() - r->at);
  std::memcpy(out, r->bytes.data() + r->at, take);
  r->at += take;
  return static_cast<int>(take);
}

// What the graphic control extension before an image says about it.
struct Control {
  // Tells "no extension" apart from "an extension with delay 0"; frameDelay gives 1/60 s for the
  // first and 0.1 s for the second.
  bool present = false;
  int disposal = 0;
  // -1 matches no pixel, since indices run from 0 to 255.
  int transparent = -1;
  int delayCs = 0;
};

// Closes the giflib handle on each way out of decodeGif, early error returns included.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    if (gif) {
      int err = 0;
      DGifCloseFile(gif, &err);
    }
  }
};

// Returns false so that readImage can fail in one statement; `why` may be null when the caller
// wants no reason.
bool fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// GifErrorString gives null for a code it does not know, so the number is shown instead.
std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

// Reads one image record into `frame` (colour-table indices of its own rectangle).
bool readImage(GifFileType* gif, std::vector<GifPixelType>& indices, std::string* why) {
  // Filled by DGifGetImageDesc, which must have run just before. decodeGif also checks the size
  // first, because the next lines allocate by it.
  const GifImageDesc& d = gif->Image;
  const int w = d.Width, h = d.Height;
  indices.assign(static_cast<std::size_t>(w) * h, 0);
  // Interlaced rows arrive in four passes and each is stored at its real place. For 10 rows the
  // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so drawFrame need not know about
  // interlacing.
  if (d.Interlace) {
    static constexpr int kOffset[] = {0, 4, 2, 1};
    static constexpr int kJump[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kOffset[pass]; y < h; y += kJump[pass])
        if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * w, w) == GIF_ERROR)
          return fail(why, "a frame is cut short (" + gifError(gif->Error) + ")");
  } else {
    for (int y = 0; y < h; ++y)
      if (DGifGetLine(gif, indices.data() + static_cast<std::size_t>(y) * w, w) == GIF_ERROR)
        return fail(why, "a frame is cut short (" + gifError(gif->Error) + ")");
  }
  return true;
}

// Draws a frame's opaque pixels into the canvas, clipped to it.
void drawFrame(std::vector<std::uint8_t>& canvas, int cw, int ch, const GifImageDesc& d,
               const std::vector<GifPixelType>& indices, const ColorMapObject* map, int transparent) {
  // Without any colour table the count is 0, so each pixel fails the index test below and the
  // canvas stays as it was.
  const int colors = map ? map->ColorCount : 0;
  for (int y = 0; y < d.Height; ++y) {
    // decodeGif limits a frame's size but not its position, so rows and columns beyond the canvas
    // are skipped here.
    const int cy = d.Top + y;
    if (cy < 0 || cy >= ch) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      if (cx < 0 || cx >= cw) continue;
      const int index = indices[static_cast<std::size_t>(y) * d.Width + x];
      // The second test also guards the table lookup: with 4 colours, index 4 or more draws
      // nothing.
      if (index == transparent || index >= colors) continue;
      const GifColorType& c = map->Colors[index];
      // Four bytes per pixel, row by row: on a canvas 100 wide, column 3 of row 2 starts at byte
      // (200 + 3) * 4 = 812.
      std::uint8_t* p = canvas.data() + (static_cast<std::size_t>(cy) * cw + cx) * 4;
      p[0] = c.Red;
      p[1] = c.Green;
      p[2] = c.Blue;
      p[3] = 255;
    }
  }
}

// Intersects the frame's rectangle with the canvas first; when they do not overlap the ranges are
// empty and nothing is written.
void clearRect(std::vector<std::uint8_t>& canvas, int cw, int ch, const GifImageDesc& d) {
  const int x0 = std::max(0, d.Left), x1 = std::min(cw, d.Left + d.Width);
  const int y0 = std::max(0, d.Top), y1 = std::min(ch, d.Top + d.Height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      std::memset(canvas.data() + (static_cast<std::size_t>(y) * cw + x) * 4, 0, 4);
}

float frameDelay(const Control& c) {
  if (!c.present) return 1.0f / 60;
  float s = static_cast<float>(c.delayCs) / 100.0f;
  return s <= 0 ? 0.1f : s;
}

}  // namespace

bool looksLikeGif(std::string_view bytes) {
  return bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a");
}

std::optional<GifImage> decodeGif(std::string_view bytes, std::string* why) {
  if (!looksLikeGif(bytes)) {
    fail(why, "it does not start with a GIF signature");
    return std::nullopt;
  }
  MemoryReader reader{bytes};
  int err = 0;
  // Declared after `reader`, so it is destroyed first and giflib never holds a dangling pointer to
  // it. DGifOpen already reads the header and screen descriptor, which is why the canvas size is
  // known below.
  GifCloser gif{DGifOpen(&reader, readMemory, &err)};
  if (!gif.gif) {
    fail(why, "its header is not readable (" + gifError(err) + ")");
    return std::nullopt;
  }
  GifFileType* g = gif.gif;
  const int cw = g->SWidth, ch = g->SHeight;
  // Both limits apply: 4096x1024 just fits the pixel limit, while 4096x4096 passes the side test
  // and fails the product.
  if (cw <= 0 || ch <= 0 || cw > kGifMaxSide || ch > kGifMaxSide ||
      std::int64_t{cw} * ch > kGifMaxCanvasPixels) {
    fail(why, "its canvas of " + std::to_string(cw) + "x" + std::to_string(ch) + " is outside the limits");
    return std::nullopt;
  }
  const std::int64_t frameBytes = std::int64_t{cw} * ch * 4;

  GifImage out;
  out.width = cw;
  out.height = ch;
  // Carried from frame to frame, since a frame may redraw just part of the picture.
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(frameBytes), 0);
  std::vector<std::uint8_t> before;
  std::vector<GifPixelType> indices;
  // Holds the latest graphic control extension until the image it belongs to arrives.
  Control control;
  bool ended = false;
  while (!ended) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) {
      // A file whose trailer is missing after whole frames is still complete enough to show.
      if (!out.frames.empty() && reader.at >= bytes.size()) break;
      fail(why, "a record is not readable (" + gifError(g->Error) + ")");
      return std::nullopt;
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(g) == GIF_ERROR) {
          fail(why, "an image descriptor is not readable (" + gifError(g->Error) + ")");
          return std::nullopt;
        }
        const GifImageDesc d = g->Image;
        // Checked apart from the canvas because a frame may claim a larger rectangle, and
        // readImage allocates one index per claimed pixel.
        if (d.Width <= 0 || d.Height <= 0 || std::int64_t{d.Width} * d.Height > kGifMaxCanvasPixels) {
          fail(why, "a frame of " + std::to_string(d.Width) + "x" + std::to_string(d.Height) +
                        " is outside the limits");
          return std::nullopt;
        }
        // Counts the frame about to be added. At the largest canvas a frame takes 16 MiB, so 16
        // frames fit into 256 MiB and a 17th is refused.
        if (static_cast<int>(out.frames.size()) >= kGifMaxFrames ||
            (static_cast<std::int64_t>(out.frames.size()) + 1) * frameBytes > kGifMaxComposedBytes) {
          fail(why, "it has more frames than the decoder keeps");
          return std::nullopt;
        }
        if (!readImage(g, indices, why)) return std::nullopt;
        // A frame's own colour table wins over the global one; both may be absent.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : g->SColorMap;
        // The copy must be taken before drawing, as mode 3 restores it afterwards.
        if (control.disposal == 3) before = canvas;
        drawFrame(canvas, cw, ch, d, indices, map, control.transparent);
        // The picture is taken after drawing and before disposal, so disposal affects only what
        // later frames start from.
        out.frames.push_back({Texture::fromPixels(cw, ch, canvas.data()), frameDelay(control)});
        if (control.disposal == 2) {
          clearRect(canvas, cw, ch, d);
        } else if (control.disposal == 3) {
          canvas.swap(before);
        }
        // A control extension covers one image; without this reset the next frame would inherit
        // its delay, disposal and transparent index.
        control = {};
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(g, &code, &block) == GIF_ERROR) {
          fail(why, "an extension is not readable (" + gifError(g->Error) + ")");
          return std::nullopt;
        }
        bool netscape = false;
        bool first = true;
        // An extension is a chain of sub-blocks, each led by its length byte; a null block ends
        // it. Unrecognised extensions are still read through, so the next record starts at the
        // right byte.
        while (block) {
          const int len = block[0];
          const GifByteType* data = block + 1;
          // Bits 2 to 4 of the first byte are the disposal mode and bit 0 says whether the
          // transparent index counts: 9 means mode 2 with transparency. The delay is stored low
          // byte first, so bytes 44 and 1 give 300, or 3 s.
          if (code == GRAPHICS_EXT_FUNC_CODE && first && len >= 4) {
            control.present = true;
            control.disposal = (data[0] >> 2) & 7;
            control.transparent = (data[0] & 1) ? data[3] : -1;
            control.delayCs = data[1] | (data[2] << 8);
          } else if (code == APPLICATION_EXT_FUNC_CODE && first && len == 11) {
            // The name only marks the extension; the loop count follows in a later sub-block whose
            // first byte is 1.
            netscape = std::memcmp(data, "NETSCAPE2.0", 11) == 0;
          } else if (netscape && len >= 3 && data[0] == 1) {
            out.loopCount = data[1] | (data[2] << 8);
          }
          first = false;
          if (DGifGetExtensionNext(g, &block) == GIF_ERROR) {
            fail(why, "an extension is cut short (" + gifError(g->Error) + ")");
            return std::nullopt;
          }
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        ended = true;
        break;
      default:
        fail(why, "it holds an unknown record");
        return std::nullopt;
    }
  }
  if (out.frames.empty()) {
    fail(why, "it holds no frame");
    return std::nullopt;
  }
  return out;
}

namespace {

struct MemoryWriter {
  std::string bytes;
};

// Returns the full count because giflib treats a smaller one as a write error.
int writeMemory(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<MemoryWriter*>(gif->UserData)->bytes.append(reinterpret_cast<const char*>(data), n);
  return n;
}

}  // namespace

// The whole definition is checked before anything is allocated. From then on `ok` carries the
// first failure forward: later writing steps are skipped, but the close and the release of the
// colour map still run.
std::string encodeGif(const GifDef& def) {
  if (def.frames.empty() || def.palette.empty() || def.palette.size() > 256 || def.width <= 0 ||
      def.height <= 0 || def.width > 65535 || def.height > 65535)
    return {};
  // The pixel count must match exactly, since putRow copies rows without a bounds check of its
  // own. 65535 is the most a 16-bit delay field holds.
  for (const GifFrameDef& f : def.frames) {
    if (f.width <= 0 || f.height <= 0 || f.left < 0 || f.top < 0 || f.left + f.width > def.width ||
        f.top + f.height > def.height ||
        f.pixels.size() != static_cast<std::size_t>(f.width) * f.height || f.disposal < 0 ||
        f.disposal > 3 || f.transparentIndex > 255 || f.delayCs < 0 || f.delayCs > 65535)
      return {};
  }
  // The colour table's size must be a power of two; unused entries are black.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(def.palette.size())) ++bits;
  // Five colours give 3 bits and 8 entries; a single colour still gets 2. The map stays ours, as
  // giflib copies it, and is freed at the end.
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) return {};
  for (int i = 0; i < (1 << bits); ++i) {
    Color c = i < static_cast<int>(def.palette.size()) ? def.palette[i] : Color{0, 0, 0, 1};
    // Clamps before scaling so the result fits a byte, then rounds to nearest: 0.5 becomes 128 and
    // 1 becomes 255.
    auto byte = [](float v) { return static_cast<GifByteType>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    map->Colors[i] = {byte(c.r), byte(c.g), byte(c.b)};
  }
  MemoryWriter writer;
  int err = 0;
  GifFileType* gif = EGifOpen(&writer, writeMemory, &err);
  bool ok = gif != nullptr;
  if (ok) {
    // Must precede the screen descriptor, which writes the signature along with it.
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, def.width, def.height, bits, 0, map) != GIF_ERROR;
  }
  // Goes before the first frame. The count is split low byte first, so 300 is written as 44, 1,
  // matching what decodeGif joins again.
  if (ok && def.loopCount >= 0) {
    GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    GifByteType loop[] = {1, static_cast<GifByteType>(def.loopCount & 0xff),
                          static_cast<GifByteType>((def.loopCount >> 8) & 0xff)};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof app, app) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_ERROR &&
         EGifPutExtensionTrailer(gif) != GIF_ERROR;
  }
  for (std::size_t i = 0; ok && i < def.frames.size(); ++i) {
    const GifFrameDef& f = def.frames[i];
    if (f.control) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.disposal;
      gcb.UserInputFlag = false;
      gcb.DelayTime = f.delayCs;
      gcb.TransparentColor = f.transparentIndex >= 0 ? f.transparentIndex : NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      // Written directly before its image, because it applies to the image that follows.
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
    }
    ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr) != GIF_ERROR;
    // EGifPutLine wants a writable buffer, so each row is copied and the definition stays
    // untouched.
    std::vector<GifPixelType> row(static_cast<std::size_t>(f.width));
    auto putRow = [&](int y) {
      std::copy_n(f.pixels.begin() + static_cast<std::ptrdiff_t>(y) * f.width, f.width, row.begin());
      return EGifPutLine(gif, row.data(), f.width) != GIF_ERROR;
    };
    // Uses the same pass order as readImage, so the decoder puts the rows back where they came
    // from.
    if (f.interlaced) {
      static constexpr int kOffset[] = {0, 4, 2, 1};
      static constexpr int kJump[] = {8, 8, 4, 2};
      for (int pass = 0; ok && pass < 4; ++pass)
        for (int y = kOffset[pass]; ok && y < f.height; y += kJump[pass]) ok = putRow(y);
    } else {
      for (int y = 0; ok && y < f.height; ++y) ok = putRow(y);
    }
  }
  // Closing writes the trailer, so the bytes are complete only after it, and a failure here voids
  // the result too.
  if (gif && EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
  GifFreeMapObject(map);
  return ok ? std::move(writer.bytes) : std::string{};
}

// The size is remembered even when it is not positive, but then the rectangle is left alone, which
// also avoids dividing by zero.
void GifAspectKeeper::FixAspectRatio(int w, int h) {
  width = w;
  height = h;
  if (w <= 0 || h <= 0) return;
  auto* rt = entity().get<RectTransform>();
  if (!rt) return;
  Vec2 size = rt->size();
  // With a height of 100, a 320x240 GIF gives a width of about 133.3.
  rt->setSize(size.y * static_cast<float>(w) / static_cast<float>(h), size.y);
}

}  // namespace brim
