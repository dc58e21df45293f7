// Memory over a long session: 1,000 loads of the level scene in one process, one engine (the shipped
// levels one after another, twenty times over), as `brimlet soak` runs them.
//
//   build-<you>/bench_soak [--benchmark_min_time=1]
//
// Counters: `rss_after_10_kib` and `rss_last_kib` (resident memory after the tenth and the
// last load), `growth_kib` (their difference; flat memory keeps it near zero whatever the number of
// loads), `peak_kib` and `slowest_frame_ms`. BM_SoakLoads only loads each level (a few frames);
// BM_SoakPlays draws each hint and plays to the outcome, over 100 loads (a level plays in about
// 0.2 s of wall time).
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "tools/soak.h"

using namespace brim;

namespace {

void report(benchmark::State& state, const SoakResult& r) {
  state.counters["loads"] = r.loads;
  state.counters["rss_after_10_kib"] = static_cast<double>(r.rssAfter10KiB);
  state.counters["rss_last_kib"] = static_cast<double>(r.rssLastKiB);
  state.counters["growth_kib"] = static_cast<double>(r.rssLastKiB - r.rssAfter10KiB);
  state.counters["peak_kib"] = static_cast<double>(r.peakRssKiB);
  state.counters["slowest_frame_ms"] = r.slowestFrameMs;
  state.counters["won"] = r.won;
}

void BM_SoakLoads(benchmark::State& state) {
  log::setStderr(false);
  SoakResult r;
  for (auto _ : state) r = runSoak({.cycles = 20, .play = false});
  if (!r.error.empty()) state.SkipWithError(r.error.c_str());
  report(state, r);
}
BENCHMARK(BM_SoakLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SoakPlays(benchmark::State& state) {
  log::setStderr(false);
  SoakResult r;
  for (auto _ : state) r = runSoak({.cycles = 2, .play = true});
  if (!r.error.empty()) state.SkipWithError(r.error.c_str());
  report(state, r);
}
BENCHMARK(BM_SoakPlays)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
