// The level verifier over a whole database: every level played headless (its hint and the far
// stroke; with the player's-hand checks also the moved and turned hints and other seeds), one level
// at a time and in parallel child processes. The CPU time of the children is reported beside the
// wall time.
//
//   build-<name>/bench_verify [--db=FILE]     (default: the built-in database)
//
// Target: 50 levels with --basic in at most 6 s of wall time on 2 cores (jobs 2; pin it with
// taskset -c 0,1 to see a two-core machine).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "platform/log.h"
#include "tools/verify_levels.h"

namespace {

std::string gDatabaseFile;  // --db=FILE; empty: the built-in database

std::optional<std::string> databaseText() {
  if (gDatabaseFile.empty()) return brim::files::loadTextResource(brim::kLevelDatabaseResource);
  return brim::files::readText(gDatabaseFile, brim::kMaxDatabaseBytes);
}

double childrenCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Args: levels verified at a time (0: one per core); 1 for the player's-hand checks, 0 for --basic.
void BM_VerifyDatabase(benchmark::State& state) {
  auto text = databaseText();
  auto db = text ? brim::parseLevelDatabase(*text) : std::nullopt;
  if (!db) {
    state.SkipWithError("the level database is missing or unreadable");
    return;
  }
  std::vector<int> levels;
  for (int n = 1; n <= static_cast<int>(db->levelInfo.size()); ++n) levels.push_back(n);
  brim::log::setStderr(false);
  int passed = 0;
  const double cpu0 = childrenCpuSeconds();
  for (auto _ : state) {
    brim::VerifyDef def;
    def.jobs = static_cast<int>(state.range(0));
    def.strict = state.range(1) != 0;
    passed = 0;
    for (const brim::VerifyRow& r : brim::verifyLevels(*text, def, levels)) passed += r.passed ? 1 : 0;
  }
  brim::log::setStderr(true);
  state.counters["children_cpu_s"] = (childrenCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
  state.counters["levels"] = static_cast<double>(levels.size());
  state.counters["passed"] = passed;
  state.counters["jobs"] = static_cast<double>(state.range(0) > 0 ? state.range(0) : ::sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_VerifyDatabase)
    ->ArgNames({"jobs", "strict"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One level (level 50) verified in this process, every game of the player's-hand checks.
void BM_VerifyOneLevel(benchmark::State& state) {
  auto text = databaseText();
  if (!text) {
    state.SkipWithError("the level database is missing or unreadable");
    return;
  }
  brim::log::setStderr(false);
  for (auto _ : state) benchmark::DoNotOptimize(brim::verifyLevel(*text, 50));
  brim::log::setStderr(true);
}
BENCHMARK(BM_VerifyOneLevel)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // --db=FILE is ours; the rest goes to Google Benchmark.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--db=", 5) == 0)
      gDatabaseFile = argv[i] + 5;
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
