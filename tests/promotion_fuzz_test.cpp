// Fuzz targets for the promotion readers of outside data: the GIF decoder (a downloaded GIF) and
// the cache index reader (a file that a crash, a full disk or a user may have damaged). The fuzz
// step of tests/fuzz_test.cpp runs them from their corpora (tests/fuzz/corpus/gif, cache_index).
#include <gtest/gtest.h>

#include "fuzz/fuzz.h"
#include "online/promotion_cache.h"
#include "platform/gif.h"
#include "platform/json.h"

using namespace brim;

namespace {

// What a decoded GIF promises: frames of the canvas size with a positive delay, within limits.
void checkGif(std::string_view input) {
  auto gif = decodeGif(input);
  if (!gif) return;
  ASSERT_FALSE(gif->frames.empty());
  ASSERT_LE(static_cast<int>(gif->frames.size()), kGifMaxFrames);
  for (const GifFrame& f : gif->frames) {
    ASSERT_EQ(f.texture.width(), gif->width);
    ASSERT_EQ(f.texture.height(), gif->height);
    ASSERT_GT(f.delay, 0.0f);
  }
}

// An index that reads writes back to text that reads to the same entries.
void checkIndex(std::string_view input) {
  auto items = parseCacheIndex(input);
  if (!items) return;
  std::string again = toJson(*items);
  auto back = parseCacheIndex(again);
  ASSERT_TRUE(back);
  ASSERT_EQ(toJson(*back), again);
}

}  // namespace

BRIMLET_FUZZ_TARGET(gif, checkGif);
BRIMLET_FUZZ_TARGET(cache_index, checkIndex);
