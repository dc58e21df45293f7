// JSON of plain records on a generated 200-level database: our fromJson (parse and fill the
// records) against a bare nlohmann::json::parse of the same text, and our toJson.
//
//   build-<name>/bench_json
//
// The records mirror the level database; they are declared here so the benchmark stays apart
// from the game's own level code.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/json.h"

namespace {

struct Vector2D {
  float x = 0;
  float y = 0;
  template <class V>
  void fields(V& v) {
    v("x", x);
    v("y", y);
  }
};

struct TapClass {
  Vector2D pos;
  std::int32_t dir = 0;
  template <class V>
  void fields(V& v) {
    v("pos", pos);
    v("dir", dir);
  }
};

struct BaseObject {
  std::int32_t objType = 0;
  Vector2D pos;
  float rot = 0;
  Vector2D scale;
  template <class V>
  void fields(V& v) {
    v("objType", objType);
    v("pos", pos);
    v("rot", rot);
    v("scale", scale);
  }
};

struct LevelData {
  TapClass tap;
  Vector2D glassPos;
  std::vector<BaseObject> allObjects;
  std::vector<Vector2D> levelHint;
  template <class V>
  void fields(V& v) {
    v("tap", tap);
    v("glassPos", glassPos);
    v("allObjects", allObjects);
    v("levelHint", levelHint);
  }
};

struct AllLevelData {
  std::vector<LevelData> levelInfo;
  template <class V>
  void fields(V& v) {
    v("levelInfo", levelInfo);
  }
};

// 200 levels, 8 objects and 20 hint points each, with the kind of values an authoring export
// writes: positions and scales with a few decimals, whole-degree rotations.
AllLevelData makeDatabase() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-5.f, 5.f), scale(0.3f, 2.f);
  std::uniform_int_distribution<int> kind(0, 13), degrees(0, 359), dir(0, 2);
  AllLevelData db;
  for (int l = 0; l < 200; ++l) {
    LevelData level;
    level.tap = {{pos(rng), pos(rng)}, dir(rng)};
    level.glassPos = {pos(rng), pos(rng)};
    for (int o = 0; o < 8; ++o) {
      level.allObjects.push_back(
          {kind(rng), {pos(rng), pos(rng)}, static_cast<float>(degrees(rng)), {scale(rng), scale(rng)}});
    }
    for (int h = 0; h < 20; ++h) level.levelHint.push_back({pos(rng), pos(rng)});
    db.levelInfo.push_back(std::move(level));
  }
  return db;
}

const std::string& databaseText() {
  static const std::string text = brim::toJson(makeDatabase());
  return text;
}

void BM_FromJson(benchmark::State& state) {
  const std::string& text = databaseText();
  for (auto _ : state) {
    auto db = brim::fromJson<AllLevelData>(text);
    if (!db || db->levelInfo.size() != 200) state.SkipWithError("database did not read back");
    benchmark::DoNotOptimize(db);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FromJson)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParseOnly(benchmark::State& state) {
  const std::string& text = databaseText();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseOnly)->Unit(benchmark::kMicrosecond);

void BM_ToJson(benchmark::State& state) {
  const AllLevelData db = makeDatabase();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = brim::toJson(db);
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
