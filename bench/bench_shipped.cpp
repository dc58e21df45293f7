// The shipped levels as a player meets them: the first build of a level in a fresh process (cold:
// nothing painted, parsed or registered yet) and a later build in the same process (warm), and one
// frame of a busy shipped level on the software renderer at 540x960.
//
//   build-<you>/bench_shipped                  (taskset -c 0 for the one-core frame figure)
//
// Cold builds run each in a forked child that times its own build and reports it through a pipe,
// so every iteration really is a first build. A build is the whole headless session: private data
// folder and store, the engine's facilities, the data holder on the built-in database and the
// level scene on the level. The frame benchmark plays level 50 by its hint until the water runs
// (2.5 s of game time) and then times drawing that frame again and again.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "platform/log.h"
#include "platform/render.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace {

using namespace brim;
using Clock = std::chrono::steady_clock;

// Nanoseconds one level build takes in this process; negative when it failed.
std::int64_t timeOneBuild(int level) {
  LevelSessionDef def;
  def.level = level;
  auto t0 = Clock::now();
  LevelSession session(def);
  auto t1 = Clock::now();
  if (!session.ok()) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
}

// The same, in a fresh child process.
std::int64_t timeFirstBuildInChild(int level) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(fds[0]);
    log::setStderr(false);
    std::int64_t ns = timeOneBuild(level);
    ssize_t n = ::write(fds[1], &ns, sizeof ns);
    ::_exit(n == sizeof ns ? 0 : 1);
  }
  ::close(fds[1]);
  std::int64_t ns = -1;
  if (::read(fds[0], &ns, sizeof ns) != sizeof ns) ns = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ns;
}

// Arg: the level.
void BM_FirstLevelBuild_Cold(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::int64_t ns = timeFirstBuildInChild(level);
    if (ns < 0) {
      state.SkipWithError("the level did not build");
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
}
BENCHMARK(BM_FirstLevelBuild_Cold)->Arg(1)->Arg(20)->Arg(50)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FirstLevelBuild_Warm(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  log::setStderr(false);
  if (timeOneBuild(level) < 0) state.SkipWithError("the level did not build");
  for (auto _ : state) {
    std::int64_t ns = timeOneBuild(level);
    if (ns < 0) {
      state.SkipWithError("the level did not build");
      break;
    }
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
  log::setStderr(true);
}
BENCHMARK(BM_FirstLevelBuild_Warm)->Arg(1)->Arg(20)->Arg(50)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One software-rendered frame of level 50 with its water running.
void BM_ShippedLevelFrame(benchmark::State& state) {
  log::setStderr(false);
  LevelSessionDef def;
  def.level = 50;
  def.render = true;
  LevelSession session(def);
  if (!session.ok()) {
    state.SkipWithError("level 50 did not build");
    return;
  }
  StrokePlayer player(session.runner());
  player.draw(session.hint());
  session.runner().frames(150);
  Renderer& r = renderer();
  for (auto _ : state) r.renderNow();
  state.counters["drawables"] = r.stats().drawables;
  state.counters["triangles"] = r.stats().triangles;
  state.counters["particles"] = player.current().particles;
  log::setStderr(true);
}
BENCHMARK(BM_ShippedLevelFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
