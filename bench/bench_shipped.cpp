// The shipped levels as a player meets them: the first build of a level in a fresh process (cold:
// nothing painted, parsed or registered yet) and a later build in the same process (warm), and one
// frame of a busy shipped level on the software renderer at 540x960; and the game's start in a
// window up to its first presented frame.
//
//   build-<you>/bench_shipped                  (taskset -c 0 for the one-core frame figure)
//   xvfb-run -a build-<you>/bench_shipped --benchmark_filter=Start   (needs a display)
//   build-<you>/bench_shipped --db=FILE        (the levels of another database file)
//   xvfb-run -a build-<you>/bench_shipped --benchmark_filter=Window   (a level's frame in a window)
//
// Cold builds run each in a forked child that times its own build and reports it through a pipe,
// so every iteration really is a first build. A build is the whole headless session: private data
// folder and store, the engine's facilities, the data holder on the built-in database and the
// level scene on the level. The start benchmark runs, in a fresh child each time, what the
// windowed game does before its first frame (the facilities with a window, the scenes, the start
// scene) and that first frame, and reports the child's CPU time and wall time for it (the shared
// libraries are already loaded: the fork inherits them). The frame benchmark plays level 50 by its hint until the water runs
// (2.5 s of game time) and then times drawing that frame again and again.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/game_scenes.h"
#include "app/level_scene.h"
#include "app/level_templates.h"
#include "app/platform_setup.h"
#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/rate.h"
#include "platform/window.h"
#include "platform/render.h"
#include "tools/headless.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace {

using namespace brim;
using Clock = std::chrono::steady_clock;

// The level database the levels come from (--db=FILE); none: the built-in one.
std::optional<std::string> gDatabase;

// Nanoseconds one level build takes in this process; negative when it failed.
std::int64_t timeOneBuild(int level) {
  LevelSessionDef def;
  def.level = level;
  def.database = gDatabase;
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

double processCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In a fresh child: the windowed game's start and first frame. Writes {cpu, wall} seconds, or
// {-1, -1} when no window could be opened.
void startInChild(int fd) {
  log::setStderr(false);
  double cpu0 = processCpuSeconds();
  auto t0 = Clock::now();
  double out[2] = {-1, -1};
  {
    Engine engine;
    app::installPlatform(engine, {});
    Window* w = engine.subsystem<Window>();
    if (w && !w->headless()) {
      registerGameScenes(engine);
      startGame(engine);
      engine.frame(1.0f / 60);
      out[0] = processCpuSeconds() - cpu0;
      out[1] = std::chrono::duration<double>(Clock::now() - t0).count();
    }
  }
  ssize_t n = ::write(fd, out, sizeof out);
  ::_exit(n == sizeof out ? 0 : 1);
}

void BM_StartToFirstFrame(benchmark::State& state) {
  if (!displayAvailable()) {
    state.SkipWithError("no display (run it under xvfb-run)");
    return;
  }
  double cpuSum = 0;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      startInChild(fds[1]);
    }
    ::close(fds[1]);
    double got[2] = {-1, -1};
    if (pid < 0 || ::read(fds[0], got, sizeof got) != sizeof got) got[0] = got[1] = -1;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (got[0] < 0) {
      state.SkipWithError("no window could be opened");
      return;
    }
    cpuSum += got[0];
    state.SetIterationTime(got[1]);
  }
  state.counters["cpu_ms"] = cpuSum * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One software-rendered frame of a level in mid-play: its hint drawn, then `frames` frames run
// (the water pouring, drops with their trails on screen), then that frame drawn again and again.
// Args: the level, the frames to run first.
void BM_ShippedLevelFrame(benchmark::State& state) {
  log::setStderr(false);
  LevelSessionDef def;
  def.level = static_cast<int>(state.range(0));
  def.database = gDatabase;
  def.render = true;
  LevelSession session(def);
  if (!session.ok()) {
    state.SkipWithError("the level did not build");
    return;
  }
  StrokePlayer player(session.runner());
  player.draw(session.hint());
  session.runner().frames(static_cast<int>(state.range(1)));
  Renderer& r = renderer();
  for (auto _ : state) r.renderNow();
  state.counters["drawables"] = r.stats().drawables;
  state.counters["triangles"] = r.stats().triangles;
  state.counters["particles"] = player.current().particles;
  log::setStderr(true);
}
// Level 50 with its water running (2.5 s of game time), and level 1 with about 130 drops in view.
BENCHMARK(BM_ShippedLevelFrame)->Args({50, 150})->Args({1, 150})->Unit(benchmark::kMillisecond);

// One frame of level 50 with its water running, drawn and presented in a window (under a display),
// with the renderer the game picks on this machine (arg 0) or SDL's OpenGL renderer (arg 1; on a
// machine without a graphics device that is Mesa's software rasteriser, whose threads the CPU
// figure includes: the process's CPU time is measured).
void BM_WindowLevelFrame(benchmark::State& state) {
  if (!displayAvailable()) {
    state.SkipWithError("no display (run it under xvfb-run)");
    return;
  }
  const bool opengl = state.range(0) == 1;
  if (opengl) ::setenv("SDL_RENDER_DRIVER", "opengl", 1);
  log::setStderr(false);
  {
    PrivateGameFolders folders("brimlet-bench-");
    Engine engine;
    app::installPlatform(engine, app::PlatformDef{.audio = false});
    Runner runner(engine, 1.0f / 60);
    Entity* holder = engine.create("DataHandler");
    auto* data = holder->add<DataHandler>();
    runner.frame();
    if (gDatabase) {
      data->jsonStr = *gDatabase;
      data->GetLevels();
    }
    data->currentLevel = 50;
    registerLevelTemplates(engine);
    registerLevelScene(engine);
    setRatePresenter([](const RatePrompt&) {});
    Renderer& r = renderer();
    if (r.headless() || !runner.start(kLevelSceneBuildIndex)) {
      state.SkipWithError("no window or no level 50");
    } else {
      StrokePlayer player(runner);
      player.draw(levelHintPoints(data->jsonStr, 50));
      runner.frames(150);
      for (auto _ : state) r.render(engine);
      state.counters["particles"] = player.current().particles;
    }
    setRatePresenter(nullptr);
  }
  if (opengl) ::unsetenv("SDL_RENDER_DRIVER");
  log::setStderr(true);
}
BENCHMARK(BM_WindowLevelFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Google Benchmark's own flags, and --db=FILE.
int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--db=", 5) == 0) {
      gDatabase = brim::files::readText(argv[i] + 5);
      if (!gDatabase) {
        std::fprintf(stderr, "bench_shipped: cannot read %s\n", argv[i] + 5);
        return 2;
      }
      continue;
    }
    rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
