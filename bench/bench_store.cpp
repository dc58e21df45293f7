// Player state store speed: committed writes (each one synced to disk) and reads, on a real
// SQLite file in a temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/prefs.h"

namespace fs = std::filesystem;

namespace {

// A store in a fresh temporary folder, removed afterwards.
struct TempStore {
  TempStore() {
    std::string pattern = (fs::temp_directory_path() / "brim-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    prefs.open(folder / "prefs.sqlite");
  }
  ~TempStore() {
    prefs.close();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  brim::Prefs prefs;
};

// One key overwritten again and again, as the coin counter is.
void BM_SetIntSameKey(benchmark::State& state) {
  TempStore store;
  int i = 0;
  for (auto _ : state) store.prefs.setInt("Coins", ++i);
  state.counters["commits/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetIntSameKey)->UseRealTime();

// Fresh keys, as the unlock-all task writes them.
void BM_SetIntNewKeys(benchmark::State& state) {
  TempStore store;
  int i = 0;
  for (auto _ : state) store.prefs.setInt(std::to_string(++i), 1);
  state.counters["commits/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetIntNewKeys)->UseRealTime();

// The star string, about one character per level. The text changes every time: SQLite skips
// the disk entirely when a row is rewritten with identical bytes.
void BM_SetString(benchmark::State& state) {
  TempStore store;
  std::string stars(100, '3');
  size_t i = 0;
  for (auto _ : state) {
    stars[i++ % stars.size()] ^= 1;
    store.prefs.setString("StarCountFB", stars);
  }
  state.counters["commits/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetString)->UseRealTime();

// Reads hit SQLite's page cache; no disk access.
void BM_GetInt(benchmark::State& state) {
  TempStore store;
  for (int i = 1; i <= 100; ++i) store.prefs.setInt(std::to_string(i), i);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.prefs.getInt(std::to_string(i % 100 + 1)));
    ++i;
  }
}
BENCHMARK(BM_GetInt);

}  // namespace

int main(int argc, char** argv) {
  brim::log::setStderr(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
