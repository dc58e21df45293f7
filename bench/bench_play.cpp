// Level play, headless: a whole level (draw, pour, win) in wall time per game second, and one
// physics step with 150 and 450 live water particles through the whole game (every component of the
// level scene, the transform sync, Box2D, the sensor reports, the visibility reports) against bare
// Box2D with the same bodies, timed in the same run.
//
//   build-<you>/bench_play [--benchmark_min_time=1]
//
// Counters: `game_s_per_wall_s` (how much faster than real time a level plays), `game_ms_per_step`
// and `box2d_ms_per_step` (each the mean over a scene's steps) and `ratio` (game / bare Box2D).
// `BM_Box2DAtScale` measures the lever of running the physics at a scale factor (the particles k
// times larger inside Box2D): on this scene it makes the step slower, not faster (see
// bench/results/bench_play-*.csv), so the game runs Box2D in world units.
// The counters differ between benchmarks, so write results with --benchmark_out_format=json.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "level_data/level_database.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "play/water.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

using namespace brim;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

BaseObject placed(int kind, Vector2D pos, float rot, Vector2D scale) {
  BaseObject o;
  o.objType = kind;
  o.pos = pos;
  o.rot = rot;
  o.scale = scale;
  return o;
}

std::string databaseOf(LevelData level) {
  AllLevelData db;
  db.levelInfo.push_back(std::move(level));
  return writeLevelDatabase(db);
}

// A tap pouring right onto a ramp drawn over two pegs, which leads the water into the glass.
std::string rampLevel() {
  LevelData l;
  l.tap = {{-2.3f, 2.4f}, 0};
  l.glassPos = {1.35f, -1.6f};
  l.allObjects = {placed(3, {-1.6f, 0.717f}, 0, {0.25f, 0.25f}), placed(3, {0.2f, 0.236f}, 0, {0.25f, 0.25f})};
  l.levelHint = {{-2.1f, 1.05f}, {0.6f, 0.33f}};
  return databaseOf(l);
}

// ---------------------------------------------------------------------------------------------
// A whole level

void BM_LevelHeadless(benchmark::State& state) {
  const std::string db = rampLevel();
  double game = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LevelSessionDef def;
    def.database = db;
    auto session = std::make_unique<LevelSession>(def);
    if (!session->ok()) {
      state.SkipWithError(session->error().c_str());
      return;
    }
    StrokePlayer player(session->runner());
    state.ResumeTiming();
    auto t0 = Clock::now();
    PlayResult r = player.play(session->hint());
    auto t1 = Clock::now();
    state.PauseTiming();
    if (r.outcome != "won") state.SkipWithError("the benchmark level was not won");
    game += timeSinceSceneLoad();
    wall += seconds(t1 - t0);
    session.reset();
    state.ResumeTiming();
  }
  state.counters["game_s_per_wall_s"] = game / wall;
  state.counters["wall_ms_per_game_s"] = 1000 * wall / game;
}
BENCHMARK(BM_LevelHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------------------------------------
// One step, the whole game against bare Box2D

constexpr int kSteps = 150;  // 3 s: the water falls, splashes and settles
constexpr float kGlassX = 0, kGlassY = -3.55f;

// A basin of fixed squares around the glass, wide enough for 450 particles.
std::string basinLevel() {
  LevelData l;
  l.tap = {{-2.4f, 4.4f}, 1};
  l.glassPos = {kGlassX, kGlassY};
  l.allObjects = {placed(3, {0, -3.9f}, 0, {5.2f, 0.2f}), placed(3, {-2.5f, -2.6f}, 0, {0.2f, 2.4f}),
                  placed(3, {2.5f, -2.6f}, 0, {0.2f, 2.4f})};
  l.levelHint = {{-2.5f, -4.6f}, {-2.0f, -4.6f}};
  return databaseOf(l);
}

// The particles' starting places: a grid over the basin.
std::vector<Vec2> drops(int n) {
  std::vector<Vec2> out;
  const int columns = 30;
  for (int i = 0; i < n; ++i)
    out.push_back({-2.0f + 0.138f * (i % columns) + 0.002f * (i % 7), -2.3f + 0.13f * (i / columns)});
  return out;
}

// The game: the level scene with its glass released and `n` particles under the tap, as poured.
double gameStep(int n) {
  LevelSessionDef def;
  def.database = basinLevel();
  LevelSession session(def);
  Runner& runner = session.runner();
  runner.frame();
  Engine& eng = session.engine();
  eng.findWithTag("GlassParent")->get<RigidBody>()->setType(BodyType::Dynamic);
  Entity* tap = eng.findWithTag(kTapTag);
  for (Vec2 p : drops(n)) eng.instantiate(kParticleTemplate, {p, 0})->setParent(tap, true);
  runner.frame();  // creation settles; from here every frame is one physics step
  auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) eng.frame(kFixedStep);
  return seconds(Clock::now() - t0) / kSteps;
}

// Bare Box2D with the same bodies: the basin, the shelf and the tap's shape (static), the glass
// (dynamic: edge walls as the play controller sets them, solid backs, the foot, four sensors) and
// the particles, which are bullets while they move faster than 5 units a second, as in the game.
// With `k` other than 1 every length (and gravity) is multiplied by k and every density divided by
// k squared: the same motion in units where the particles are k times larger, which is how a
// physics scale factor would run Box2D.
double box2dStep(int n, float k = 1) {
  b2World world({0, -9.81f * k});
  auto box = [k](b2Body* b, Vec2 half, Vec2 centre, float density, float friction, bool sensor = false) {
    b2PolygonShape s;
    s.SetAsBox(half.x * k, half.y * k, {centre.x * k, centre.y * k}, 0);
    b2FixtureDef f;
    f.shape = &s;
    f.density = density / (k * k);
    f.friction = friction;
    f.isSensor = sensor;
    b->CreateFixture(&f);
  };
  b2BodyDef fixed;
  b2Body* ground = world.CreateBody(&fixed);
  box(ground, {2.6f, 0.1f}, {0, -3.9f}, 0, 0.4f);
  box(ground, {0.1f, 1.2f}, {-2.5f, -2.6f}, 0, 0.4f);
  box(ground, {0.1f, 1.2f}, {2.5f, -2.6f}, 0, 0.4f);
  box(ground, {0.7f, 0.04f}, {kGlassX, kGlassY - 0.175f}, 0, 0.4f);
  // The tap's shape at its place (pouring down, scale 0.35).
  box(ground, {0.205f * 0.35f, 0.55f * 0.35f}, {-2.4f, 4.4f + 0.75f * 0.35f}, 0, 0.4f);
  box(ground, {0.625f * 0.35f, 0.205f * 0.35f}, {-2.4f + 0.62f * 0.35f, 4.4f + 1.284f * 0.35f}, 0, 0.4f);
  {
    b2CircleShape c;
    c.m_radius = 0.32f * 0.35f * k;
    c.m_p = {-2.4f * k, (4.4f + 1.284f * 0.35f) * k};
    ground->CreateFixture(&c, 0);
  }

  b2BodyDef gd;
  gd.type = b2_dynamicBody;
  gd.position = {kGlassX * k, kGlassY * k};
  gd.angularDamping = 0.5f;
  b2Body* glass = world.CreateBody(&gd);
  for (float side : {-1.0f, 1.0f}) {
    Vec2 pts[3] = {{-0.52f, 1.4f}, {-0.52f, 0}, {0.10f, 0}};
    for (int i = 0; i < 2; ++i) {
      b2EdgeShape e;
      e.SetTwoSided({side * pts[i].x * k, pts[i].y * k}, {side * pts[i + 1].x * k, pts[i + 1].y * k});
      e.m_radius = 0.015f * k;
      b2FixtureDef f;
      f.shape = &e;
      f.density = 0;
      f.friction = 0.2f;
      glass->CreateFixture(&f);
    }
    box(glass, {0.035f, 0.7f}, {side * 0.555f, 0.7f}, 0, 0.2f);
  }
  box(glass, {0.59f, 0.0675f}, {0, -0.0675f}, 300, 0.6f);
  box(glass, {0.5f, 0.595f}, {0, 0.595f}, 0, 0, true);
  box(glass, {0.15f, 0.75f}, {-0.74f, 0.6f}, 0, 0, true);
  box(glass, {0.15f, 0.75f}, {0.74f, 0.6f}, 0, 0, true);
  box(glass, {0.43f, 0.5f}, {0, 0.55f}, 0, 0, true);

  std::vector<b2Body*> parts;
  for (Vec2 p : drops(n)) {
    b2BodyDef pd;
    pd.type = b2_dynamicBody;
    pd.position = {p.x * k, p.y * k};
    b2Body* b = world.CreateBody(&pd);
    b2CircleShape c;
    c.m_radius = 0.05f * k;
    b2FixtureDef f;
    f.shape = &c;
    f.density = 100 / (k * k);
    f.friction = 0.05f;
    b->CreateFixture(&f);
    parts.push_back(b);
  }
  world.Step(kFixedStep, 8, 3);
  auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) {
    for (b2Body* b : parts) {
      float s2 = b->GetLinearVelocity().LengthSquared();
      b->SetBullet(b->IsBullet() ? s2 > 16 * k * k : s2 > 25 * k * k);
    }
    world.Step(kFixedStep, 8, 3);
  }
  return seconds(Clock::now() - t0) / kSteps;
}

void BM_StepGameVsBox2D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double game = 0, bare = 0;
  int scenes = 0;
  for (auto _ : state) {
    double g = gameStep(n);
    double b = box2dStep(n);
    game += g;
    bare += b;
    ++scenes;
    state.SetIterationTime(g);
  }
  state.counters["game_ms_per_step"] = 1000 * game / scenes;
  state.counters["box2d_ms_per_step"] = 1000 * bare / scenes;
  state.counters["ratio"] = game / bare;
}
BENCHMARK(BM_StepGameVsBox2D)->Arg(150)->Arg(450)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The lever of a physics scale factor, measured on bare Box2D alone: the same scene at k = 1, 2, 4.
void BM_Box2DAtScale(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float k = static_cast<float>(state.range(1));
  double total = 0;
  int scenes = 0;
  for (auto _ : state) {
    double t = box2dStep(n, k);
    total += t;
    ++scenes;
    state.SetIterationTime(t);
  }
  state.counters["box2d_ms_per_step"] = 1000 * total / scenes;
}
BENCHMARK(BM_Box2DAtScale)
    ->Args({450, 1})
    ->Args({450, 2})
    ->Args({450, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
