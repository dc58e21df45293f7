// The level verifier over the whole built-in database: every level played twice headless (its hint,
// then the far stroke), one level at a time and in parallel child processes.
//
//   build-<name>/bench_verify
//
// Target: all 50 levels verified in under 20 s of wall time on 2 cores (jobs 2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "platform/log.h"
#include "tools/verify_levels.h"

namespace {

// Arg: levels verified at a time (0: one per core).
void BM_VerifyDatabase(benchmark::State& state) {
  auto text = brim::files::loadTextResource(brim::kLevelDatabaseResource);
  auto db = text ? brim::parseLevelDatabase(*text) : std::nullopt;
  if (!db) {
    state.SkipWithError("the built-in level database is missing");
    return;
  }
  std::vector<int> levels;
  for (int n = 1; n <= static_cast<int>(db->levelInfo.size()); ++n) levels.push_back(n);
  brim::log::setStderr(false);
  int passed = 0;
  for (auto _ : state) {
    brim::VerifyDef def;
    def.jobs = static_cast<int>(state.range(0));
    passed = 0;
    for (const brim::VerifyRow& r : brim::verifyLevels(*text, def, levels)) passed += r.passed ? 1 : 0;
  }
  brim::log::setStderr(true);
  state.counters["levels"] = static_cast<double>(levels.size());
  state.counters["passed"] = passed;
  state.counters["jobs"] = static_cast<double>(state.range(0) > 0 ? state.range(0) : ::sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_VerifyDatabase)->Arg(1)->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One level (the finale, the busiest) verified in this process, both games.
void BM_VerifyOneLevel(benchmark::State& state) {
  auto text = brim::files::loadTextResource(brim::kLevelDatabaseResource);
  if (!text) {
    state.SkipWithError("the built-in level database is missing");
    return;
  }
  brim::log::setStderr(false);
  for (auto _ : state) benchmark::DoNotOptimize(brim::verifyLevel(*text, 50));
  brim::log::setStderr(true);
}
BENCHMARK(BM_VerifyOneLevel)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
