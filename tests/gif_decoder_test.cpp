// The GIF decoder on files made by our own encoder: frames in order, composition with each
// disposal mode and transparency, interlacing, delays, the loop count, and refusal of bytes that
// are not a complete GIF.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/gif.h"
#include "promotion_fixture.h"

using namespace brim;
using brim::test::numberedGif;
using brim::test::testPalette;

namespace {

// RGBA of one decoded pixel.
std::array<int, 4> px(const Texture& t, int x, int y) {
  const auto& p = t.pixels();
  // Pixels lie row by row, four bytes each: (3, 3) on a canvas 4 wide starts at (3 * 4 + 3) * 4 =
  // 60. The cast comes first so that the product is computed in size_t. Nothing here checks the
  // range, so x and y must lie inside the texture.
  std::size_t i = (static_cast<std::size_t>(y) * t.width() + x) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// The tests compare all four channels exactly, so kClear asks for zero colour bytes as well as
// zero alpha.
constexpr std::array<int, 4> kRed{255, 0, 0, 255};
constexpr std::array<int, 4> kGreen{0, 255, 0, 255};
constexpr std::array<int, 4> kBlue{0, 0, 255, 255};
constexpr std::array<int, 4> kClear{0, 0, 0, 0};

// Fills the whole rectangle with one palette index. Fields not set here, such as the delay and the
// transparent index, keep GifFrameDef's defaults until a test changes them.
GifFrameDef rectFrame(int left, int top, int w, int h, std::uint8_t index, int disposal = 0) {
  GifFrameDef f;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  f.pixels.assign(static_cast<std::size_t>(w) * h, index);
  f.disposal = disposal;
  return f;
}

// The palette order is what the tests' bare index numbers rely on: 0 red, 1 green, 2 blue, 3
// black. The definition has no frames yet, and encodeGif refuses it until a test adds some.
GifDef rgbCanvas(int w, int h) {
  GifDef def;
  def.width = w;
  def.height = h;
  def.palette = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}, Color{0, 0, 0, 1}};
  return def;
}

}  // namespace

TEST(GifDecoder, TwelveFramesComeBackInOrderWithCanvasSize) {
  std::string bytes = numberedGif(12, 9, 5);
  ASSERT_FALSE(bytes.empty());
  auto gif = decodeGif(bytes);
  ASSERT_TRUE(gif);
  // Fatal on a mismatch, because the loop below indexes the frames without a check of its own.
  ASSERT_EQ(gif->frames.size(), 12u);
  EXPECT_EQ(gif->width, 9);
  EXPECT_EQ(gif->height, 5);
  auto palette = testPalette(12);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const Texture& t = gif->frames[i].texture;
    ASSERT_EQ(t.width(), 9);
    ASSERT_EQ(t.height(), 5);
    Color want = palette[i];
    auto got = px(t, 4, 2);
    // Palette channels are floats from 0 to 1, and adding 0.5 before the cut to int rounds to the
    // nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    EXPECT_EQ(got[0], int(want.r * 255 + 0.5f));
    EXPECT_EQ(got[1], int(want.g * 255 + 0.5f));
    EXPECT_EQ(got[2], int(want.b * 255 + 0.5f));
    EXPECT_EQ(got[3], 255);
    EXPECT_FLOAT_EQ(gif->frames[i].delay, 0.1f);
  }
}

// Frame 0 fills the canvas red; frame 1 draws green over the top-left 2x2 with the disposal mode
// under test; frame 2 draws one blue pixel at (3, 3). What frame 2 shows at (0, 0) tells what the
// disposal of frame 1 did; frame 1 itself always shows its green.
TEST(GifDecoder, DisposalModesComposeAsTheStandardSays) {
  struct Case {
    int disposal;
    std::array<int, 4> underFrame1;  // frame 2 at (0, 0)
  };
  // Modes 0 and 1 leave frame 1's green in place, 2 clears its rectangle to transparent, and 3
  // brings back what was there before it, the red of frame 0.
  for (Case c : {Case{0, kGreen}, Case{1, kGreen}, Case{2, kClear}, Case{3, kRed}}) {
    SCOPED_TRACE("disposal " + std::to_string(c.disposal));
    GifDef def = rgbCanvas(4, 4);
    def.frames = {rectFrame(0, 0, 4, 4, 0), rectFrame(0, 0, 2, 2, 1, c.disposal), rectFrame(3, 3, 1, 1, 2)};
    auto gif = decodeGif(encodeGif(def));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames.size(), 3u);
    EXPECT_EQ(px(gif->frames[0].texture, 0, 0), kRed);
    EXPECT_EQ(px(gif->frames[1].texture, 0, 0), kGreen);
    EXPECT_EQ(px(gif->frames[1].texture, 1, 1), kGreen);
    EXPECT_EQ(px(gif->frames[1].texture, 2, 2), kRed);
    EXPECT_EQ(px(gif->frames[2].texture, 0, 0), c.underFrame1);
    EXPECT_EQ(px(gif->frames[2].texture, 1, 1), c.underFrame1);
    // (2, 2) lies outside frame 1's rectangle and frame 2 does not draw it, so it stays red in
    // every mode. A disposal that cleared the whole canvas would fail here.
    EXPECT_EQ(px(gif->frames[2].texture, 2, 2), kRed);
    EXPECT_EQ(px(gif->frames[2].texture, 3, 3), kBlue);
  }
}

TEST(GifDecoder, DisposalTwoOfAFirstPartialFrameLeavesTransparentCanvas) {
  // Restore-to-previous on the very first frame goes back to the empty canvas.
  GifDef def = rgbCanvas(3, 3);
  // Frame 0 covers only the top-left 2x2 and carries disposal mode 3; frame 1 draws only (2, 2).
  // So (0, 0) is red in the first frame and must be clear in the second.
  def.frames = {rectFrame(0, 0, 2, 2, 0, 3), rectFrame(2, 2, 1, 1, 2)};
  auto gif = decodeGif(encodeGif(def));
  ASSERT_TRUE(gif);
  EXPECT_EQ(px(gif->frames[0].texture, 0, 0), kRed);
  // A pixel no frame has drawn is transparent, not palette entry 0, which would be red here.
  EXPECT_EQ(px(gif->frames[0].texture, 2, 2), kClear);
  EXPECT_EQ(px(gif->frames[1].texture, 0, 0), kClear);
  EXPECT_EQ(px(gif->frames[1].texture, 2, 2), kBlue);
}

TEST(GifDecoder, TransparentIndexLeavesTheCanvasBelow) {
  GifDef def = rgbCanvas(2, 1);
  GifFrameDef second = rectFrame(0, 0, 2, 1, 1);
  // The left pixel lets frame 0's red through and the right one paints green over it, so one row
  // shows both outcomes.
  second.pixels = {3, 1};  // index 3 (black) is transparent in this frame
  second.transparentIndex = 3;
  def.frames = {rectFrame(0, 0, 2, 1, 0), second};
  auto gif = decodeGif(encodeGif(def));
  ASSERT_TRUE(gif);
  EXPECT_EQ(px(gif->frames[1].texture, 0, 0), kRed);
  EXPECT_EQ(px(gif->frames[1].texture, 1, 0), kGreen);
  // Transparency on the first frame shows the empty canvas.
  def.frames = {second};
  gif = decodeGif(encodeGif(def));
  ASSERT_TRUE(gif);
  EXPECT_EQ(px(gif->frames[0].texture, 0, 0), kClear);
}

TEST(GifDecoder, InterlacedRowsLandWhereTheyBelong) {
  GifDef def = rgbCanvas(2, 11);
  GifFrameDef f = rectFrame(0, 0, 2, 11, 0);
  // Each row gets index y % 3, so neighbouring rows differ and a row put in the wrong place shows
  // up.
  for (int y = 0; y < 11; ++y) f.pixels[y * 2] = f.pixels[y * 2 + 1] = static_cast<std::uint8_t>(y % 3);
  GifFrameDef inter = f;
  // The pixels stay in display order; only the flag differs between the two frames. GIF stores
  // interlaced rows as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, and 11 rows give its four passes unequal
  // lengths.
  inter.interlaced = true;
  def.frames = {f, inter};
  auto gif = decodeGif(encodeGif(def));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames[0].texture.pixels(), gif->frames[1].texture.pixels());
  // Checks a fixed colour too, as the comparison above would also hold if both frames were wrong
  // alike. Left in stored order, the fifth row would be row 6, index 0, and show red.
  EXPECT_EQ(px(gif->frames[1].texture, 1, 4), kGreen);  // row 4: index 1
}

TEST(GifDecoder, DelaysAndLoopCount) {
  GifDef def = rgbCanvas(1, 1);
  def.loopCount = 3;
  GifFrameDef zero = rectFrame(0, 0, 1, 1, 0);
  zero.delayCs = 0;
  GifFrameDef quarter = rectFrame(0, 0, 1, 1, 1);
  quarter.delayCs = 25;
  GifFrameDef bare = rectFrame(0, 0, 1, 1, 2);
  bare.control = false;
  def.frames = {zero, quarter, bare};
  auto gif = decodeGif(encodeGif(def));
  ASSERT_TRUE(gif);
  // Delays are written in hundredths of a second and read back in seconds, so 25 gives 0.25. An
  // explicit zero becomes 0.1 s, while the frame with control off gets 1/60 s.
  EXPECT_FLOAT_EQ(gif->frames[0].delay, 0.1f);
  EXPECT_FLOAT_EQ(gif->frames[1].delay, 0.25f);
  EXPECT_FLOAT_EQ(gif->frames[2].delay, 1.0f / 60);
  EXPECT_EQ(gif->loopCount, 3);
  // A loop count of -1 in the definition reads back as 0.
  def.loopCount = -1;
  EXPECT_EQ(decodeGif(encodeGif(def))->loopCount, 0);
}

TEST(GifDecoder, BytesThatAreNoCompleteGifGiveNothing) {
  std::string good = numberedGif(3, 16, 16);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string bigCanvas = good;
  // Width and height follow the six signature bytes as two 16-bit numbers. The rest of the file
  // stays intact, so the size alone must cause the refusal.
  bigCanvas[6] = bigCanvas[7] = bigCanvas[8] = bigCanvas[9] = char(0xff);  // 65535 x 65535
  // The 13 bytes of "header only" are the 6-byte signature and the 7-byte screen descriptor, which
  // leaves no frame to read.
  for (const Case& c : {Case{"empty", ""}, Case{"png", test::stillPng(Color{1, 0, 0, 1})},
                        Case{"text", "GIF89 is not a gif"}, Case{"signature only", "GIF89a"},
                        Case{"header only", good.substr(0, 13)},
                        Case{"cut in the first frame", good.substr(0, good.size() / 3)},
                        Case{"huge canvas", bigCanvas}}) {
    SCOPED_TRACE(c.what);
    // Declared anew for each case, so a reason left by an earlier refusal cannot satisfy the
    // check.
    std::string why;
    EXPECT_FALSE(decodeGif(c.bytes, &why));
    EXPECT_FALSE(why.empty());
  }
  // A file that only lacks its trailer still has all its frames.
  auto cut = decodeGif(good.substr(0, good.size() - 1));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->frames.size(), 3u);
}

TEST(GifEncoder, RefusesUnusableDefinitions) {
  GifDef def = rgbCanvas(4, 4);
  EXPECT_TRUE(encodeGif(def).empty());  // no frames
  // The rectangle ends at 2 + 3 = 5 on a canvas 4 wide and 4 high.
  def.frames = {rectFrame(2, 2, 3, 3, 0)};  // outside the canvas
  EXPECT_TRUE(encodeGif(def).empty());
  def.frames = {rectFrame(0, 0, 2, 2, 0)};
  def.frames[0].pixels.pop_back();  // wrong pixel count
  EXPECT_TRUE(encodeGif(def).empty());
  // The frame is made valid again so that the palette is the only thing wrong: 257 colours are one
  // more than a byte index can reach.
  def.frames = {rectFrame(0, 0, 2, 2, 0)};
  def.palette.assign(257, Color{});
  EXPECT_TRUE(encodeGif(def).empty());
}

// `brimlet gif-frames FILE DIR` writes the composed frames the decoder makes, one line per frame.
TEST(GifFramesCommand, WritesEveryComposedFrameAndRefusesOtherFiles) {
  test::TempFolder dir("brim-gif-frames");
  // The last argument is the delay in hundredths of a second, which the command prints as 0.25.
  const std::string gifBytes = numberedGif(12, 5, 4, 25);
  const auto gif = decodeGif(gifBytes);
  ASSERT_TRUE(gif);
  const auto file = dir.path() / "in.gif";
  std::ofstream(file, std::ios::binary) << gifBytes;
  const auto out = dir.path() / "frames";
  const auto log = dir.path() / "out.txt";
  // Quotes keep paths with spaces whole. Both output streams go to the log, which each run
  // overwrites, so a run's output must be read before the next one. Gives the exit code, or -1 if
  // the command did not exit normally.
  auto run = [&](const std::filesystem::path& input) {
    std::string cmd = std::string(BRIMLET_BINARY) + " gif-frames '" + input.string() + "' '" + out.string() +
                      "' >'" + log.string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(run(file), 0);
  std::string printed = files::readText(log).value_or("");
  std::string want;
  for (int i = 0; i < 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", i);
    want += std::string(name) + " 0.25\n";
    // The written PNG must hold exactly the pixels that decoding the same bytes in this process
    // gives.
    Texture t = Texture::fromFile(out / name);
    EXPECT_EQ(t.pixels(), gif->frames[i].texture.pixels()) << name;
  }
  EXPECT_EQ(printed, want);
  // Names count from 000.png, so twelve frames end at 011.png.
  EXPECT_FALSE(std::filesystem::exists(out / "012.png"));

  std::ofstream(dir.path() / "not.gif") << "GIF? no, plain text";
  EXPECT_EQ(run(dir.path() / "not.gif"), 1);
  EXPECT_NE(files::readText(log).value_or("").find("Gif texture get error."), std::string::npos);
}
