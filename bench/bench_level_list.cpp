// The level list at the largest level counts the level ranges allow: opening "LevelMenu" and one
// frame while the list scrolls, through the whole game headless with the software renderer drawing
// every frame (the window's own work is left out).
//
//   build-<you>/bench_level_list [--benchmark_min_time=1]
//
// BM_LevelListOpen: the frames of the scene load (the list and its tiles built). BM_LevelListScroll:
// one frame of a list that moves a row's height every second frame, so tiles keep entering view.
// Args: the level count (50 shipped, 100, 1000 = kMaxLevels). 60 fps means a frame under 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "app/game_scenes.h"
#include "app/platform_setup.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/ui.h"
#include "progress/level_select.h"
#include "progress/scenes.h"
#include "tools/headless.h"

using namespace brim;

namespace {

std::string database(int levels) {
  AllLevelData db;
  for (int i = 0; i < levels; ++i) {
    LevelData l;
    l.glassPos = {1, -3};
    l.tap.pos = {-1, 3};
    l.levelHint = {{-1, 1}, {1, 0}};
    db.levelInfo.push_back(l);
  }
  return writeLevelDatabase(db);
}

// The game with `levels` levels, every other level won, standing in "LevelMenu".
struct ListGame {
  std::optional<PrivateGameFolders> folders;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Runner> runner;

  explicit ListGame(int levels) {
    log::setStderr(false);
    folders.emplace("brim-bench-list");
    engine = std::make_unique<Engine>();
    app::installPlatform(*engine, headlessPlatform(true));
    runner = std::make_unique<Runner>(*engine, 1.0f / 60);
    registerGameScenes(*engine);
    startGame(*engine);
    runner->frame();
    DataHandler* d = DataHandler::Data;
    d->jsonStr = database(levels);
    d->GetLevels();
    d->starCount = std::string(static_cast<std::size_t>(levels / 2), '3');
  }
  ~ListGame() {
    runner.reset();
    engine.reset();
    folders.reset();
  }
  void open() {
    engine->loadScene(scenes::kLevelMenu);
    runner->frames(2);
  }
  ScrollView* scroll() {
    Entity* e = engine->findIncludingInactive("LevelScroll");
    return e ? e->get<ScrollView>() : nullptr;
  }
};

void BM_LevelListOpen(benchmark::State& state) {
  ListGame game(static_cast<int>(state.range(0)));
  for (auto _ : state) game.open();
  state.counters["levels"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LevelListOpen)->Arg(50)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LevelListScroll(benchmark::State& state) {
  ListGame game(static_cast<int>(state.range(0)));
  game.open();
  ScrollView* view = game.scroll();
  if (!view) {
    state.SkipWithError("no level list");
    return;
  }
  float direction = 1;
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 2 == 0) {
      if (view->contentOffset() >= view->scrollRange()) direction = -1;
      if (view->contentOffset() <= 0) direction = 1;
      view->scrollBy(direction * kLevelRowHeight);
    }
    game.runner->frame();
  }
  state.counters["levels"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LevelListScroll)->Arg(50)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
