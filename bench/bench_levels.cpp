// The level database as the game uses it: parsing a generated 200-level database into the level
// records, the same text parsed by nlohmann-json alone (the yardstick), and building one level of
// it into the level scene.
//
//   build-<name>/bench_levels --benchmark_min_time=1
//
// Targets: the records parse within 1.5x of the bare library parse; one level built under 1 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/level_scene.h"
#include "app/level_templates.h"
#include "app/platform_setup.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/loop.h"
#include "platform/settings.h"
#include "tools/headless.h"

namespace {

using namespace brim;

// 200 levels of 8 objects and 20 hint points, with the values an authoring export writes:
// positions and scales with a few decimals, whole-degree rotations.
const std::string& databaseText() {
  static const std::string text = [] {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-2.8f, 2.8f), scale(0.3f, 2.f);
    std::uniform_int_distribution<int> kind(0, kTypeOfObjCount - 1), degrees(0, 359), dir(0, 2);
    AllLevelData db;
    for (int l = 0; l < 200; ++l) {
      LevelData level;
      level.tap = {{pos(rng), pos(rng)}, dir(rng)};
      level.glassPos = {pos(rng), pos(rng)};
      for (int o = 0; o < 8; ++o)
        level.allObjects.push_back({kind(rng), {pos(rng), pos(rng)}, float(degrees(rng)),
                                    {scale(rng), scale(rng)}});
      for (int h = 0; h < 20; ++h) level.levelHint.push_back({pos(rng), pos(rng)});
      db.levelInfo.push_back(std::move(level));
    }
    return writeLevelDatabase(db);
  }();
  return text;
}

void BM_ParseLevelDatabase(benchmark::State& state) {
  const std::string& text = databaseText();
  for (auto _ : state) {
    auto db = parseLevelDatabase(text);
    if (!db || db->levelInfo.size() != 200) state.SkipWithError("the database did not parse");
    benchmark::DoNotOptimize(db);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLevelDatabase)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParseAlone(benchmark::State& state) {
  const std::string& text = databaseText();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseAlone)->Unit(benchmark::kMicrosecond);

// Loads the level scene for level 100 of the database: the scene's own objects and HUD, the 8
// objects, the hint line, the glass and tap, the camera swap. The data holder parses its text
// once; with `range(0)` = 1 the text changes before every build, so each build parses it anew.
void BM_BuildLevel(benchmark::State& state) {
  const bool newText = state.range(0) != 0;
  std::string pattern = (std::filesystem::temp_directory_path() / "brim-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(pattern.data());
  files::setDataFolder(dir);
  overrideSettings(Settings{});
  {
    Engine engine;
    app::installPlatform(engine, headlessPlatform(false));
    engine.renderingEnabled = false;
    registerLevelTemplates(engine);
    registerLevelScene(engine);
    engine.beginBuild();
    auto* holder = engine.create("DataHandler")->add<DataHandler>();
    engine.endBuild();
    holder->jsonStr = databaseText();
    holder->currentLevel = 100;
    Runner runner(engine);
    bool flip = false;
    for (auto _ : state) {
      if (newText) {
        // A trailing space makes another text of the same database.
        if ((flip = !flip)) holder->jsonStr.push_back(' ');
        else holder->jsonStr.pop_back();
      }
      runner.start("Level");
      benchmark::DoNotOptimize(engine.entityCount());
    }
    std::size_t placed = 0;
    for (Entity* e : engine.roots())
      for (const std::string& name : levelObjectTemplateNames())
        if (e->name() == name) ++placed;
    if (placed != 8) state.SkipWithError("the level was not built");
  }
  resetSettings();
  files::resetFolders();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildLevel)->ArgName("newText")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
