// The rewards' and ads' costs on the main thread: painting the wheel and the house ads (once per
// run, at the first start scene or main menu), a main-menu frame with the balance labels that read
// the store every frame, and a frame of the wheel turning.
#include <benchmark/benchmark.h>

#include "app/game_scenes.h"
#include "app/platform_setup.h"
#include "app/rewards_ads.h"
#include "app/rewards_art.h"
#include "platform/engine.h"
#include "platform/loop.h"
#include "platform/ui.h"
#include "progress/scenes.h"
#include "rewards/spin_wheel.h"
#include "tools/headless.h"

using namespace brim;

namespace {

void BM_PaintWheel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rewards_art::wheel(kWheelPrizes));
}
BENCHMARK(BM_PaintWheel)->Unit(benchmark::kMillisecond);

// The house ads are painted once per run; this is what that once costs (the first call).
void BM_PaintHouseAdsOnce(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(&rewards_art::houseAds());
}
BENCHMARK(BM_PaintHouseAdsOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

// A main-menu frame (headless, not drawn) with the overlay's balance labels, the wheel panel open
// and the wheel turning.
void BM_MainMenuFrameWheelTurning(benchmark::State& state) {
  PrivateGameFolders folders("brim-bench-rewards");
  Engine e;
  app::installPlatform(e, headlessPlatform(false));
  registerGameScenes(e);
  startGame(e);
  Runner run(e, 1.0f / 60);
  run.until([&] { return e.activeScene().name == scenes::kMainMenu; }, 5);
  run.frames(3);
  e.findIncludingInactive("FreeSpinButton")->get<Button>()->click();
  SpinWheel* wheel = e.findIncludingInactive("Wheel")->get<SpinWheel>();
  for (auto _ : state) {
    if (!wheel->spinning) {
      state.PauseTiming();
      wheel->callSpin();
      state.ResumeTiming();
    }
    run.frame();
  }
}
BENCHMARK(BM_MainMenuFrameWheelTurning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
