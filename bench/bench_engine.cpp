// Engine overhead: a headless frame of an empty scene and of 1000 entities with one frame-step
// component each; delayed calls and task resumes.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/loop.h"

using namespace brim;

namespace {

// Each benchmark sets up its own Engine and a Runner with a 0.02 step, and only the work inside
// the state loop is timed. The components do little more than bump a counter, so the time measured
// is almost entirely the engine's own scheduling.
class Spinner : public Component {
 public:
  float angle = 0;
  void update() override { angle += 1.0f; }
};

void BM_EmptySceneFrame(benchmark::State& state) {
  Engine e;
  e.registerScene("Empty", 0, [](Engine&) {});
  Runner run(e, 0.02f);
  run.start("Empty");
  for (auto _ : state) run.frame();
}
BENCHMARK(BM_EmptySceneFrame);

void BM_FrameWithEntities(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine e;
  e.registerScene("Many", 0, [n](Engine& en) {
    for (int i = 0; i < n; ++i) en.create("e")->add<Spinner>();
  });
  Runner run(e, 0.02f);
  run.start("Many");
  // Any one-off cost of the first frame after the scene start falls here, outside the timed loop.
  run.frame();
  for (auto _ : state) run.frame();
  // The rate n * iterations / time is inverted into seconds per entity: with n = 1000, a 50 us
  // frame reads as 50 ns.
  state.counters["per_entity"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEntities)->Arg(1000);

class Caller : public Component {
 public:
  int calls = 0;
};

void BM_DelayedCall(benchmark::State& state) {
  Engine e;
  Runner run(e, 0.02f);
  Caller* c = e.create("c")->add<Caller>();
  for (auto _ : state) {
    // Schedule one call due this frame and run the frame that fires it.
    c->invoke("tick", 0.0f, [c] { ++c->calls; });
    // Running a frame per iteration keeps pending calls from piling up.
    run.frame();
  }
  benchmark::DoNotOptimize(c->calls);
}
BENCHMARK(BM_DelayedCall);

class Looper : public Component {
 public:
  long resumes = 0;
  // Never finishes; the co_await is what hands control back, and without it the loop would spin
  // forever.
  Task loop() {
    for (;;) {
      ++resumes;
      co_await NextFrame{};
    }
  }
};

void BM_TaskResume(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine e;
  Runner run(e, 0.02f);
  std::vector<Looper*> loops;
  for (int i = 0; i < n; ++i) {
    Looper* l = e.create("l")->add<Looper>();
    l->startTask(l->loop());
    loops.push_back(l);
  }
  for (auto _ : state) run.frame();
  state.counters["per_resume"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TaskResume)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
