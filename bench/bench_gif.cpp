// The promotion GIF path: decoding a promotion GIF into composed frames (done on a worker thread),
// and encoding and decoding one frame as PNG (the cache saves and loads one frame per engine frame).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/gif.h"

using namespace brim;

namespace {

std::string promotionGif(const char* name) {
  auto folder = files::assetsFolder() / "promotion";
  return files::readText(folder / name).value_or("");
}

void DecodePromotionGif(benchmark::State& state) {
  const std::string bytes = promotionGif("bounce.gif");  // 12 frames, 160 x 120
  for (auto _ : state) {
    auto gif = decodeGif(bytes);
    benchmark::DoNotOptimize(gif);
    if (!gif) state.SkipWithError("not decoded");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodePromotionGif)->Unit(benchmark::kMicrosecond);

void FramePngRoundTrip(benchmark::State& state) {
  auto gif = decodeGif(promotionGif("bounce.gif"));
  if (!gif) {
    state.SkipWithError("not decoded");
    return;
  }
  const Texture& frame = gif->frames[5].texture;
  for (auto _ : state) {
    std::string png = frame.encodePng();
    Texture back = Texture::fromEncoded(png);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(FramePngRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
