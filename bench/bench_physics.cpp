// One physics step of a level at its busiest: a cup (static edge walls on a solid floor box, as a
// level's stones and shelf are solid), 450 live water drops (radius 0.05, density 100, friction
// 0.05, restitution 0) and a drawn line of 40 segments (a dynamic compound body with the x500 mass)
// that drops onto the floor and rests there under the water, as in play. The line is a plain body
// here, not a bullet as the game's line is: a bullet line under 450 drops is pressed into the floor
// by Box2D's continuous sub-steps (through a thin floor, and about 0.04 into a thick one) and each
// step costs about twelve times as much, which would time Box2D's continuous collision rather
// than our layer (bench_play times the whole game's step with the game's own line). Measured
// through our layer (engine frame of one step: component steps, transform sync, Box2D, write-back,
// reports) and through bare Box2D with the same bodies.
//
// Each scene runs 250 steps (5 s: the drops fall, splash and settle) and is then built afresh, with
// the clock stopped while building; a scene whose line ends up in the floor or lifted off it by
// water that got underneath is reported as an error (the comparison would time a wedged pile). The two variants run in alternating rounds,
// so load from other programs falls on both alike; the program prints the median of the rounds'
// ratios layer / bare at the end.
//   build-<you>/bench_physics [--rounds=5]
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"
#include "platform/physics.h"

using namespace brim;

namespace {

constexpr int kStepsPerScene = 250;
constexpr float kRadius = 0.05f, kDensity = 100, kFriction = 0.05f;
// The floor: a box under the cup's bottom edge, its top at y = 0.
constexpr Vec2 kFloorCentre{0, -1.0f}, kFloorHalf{1.55f, 1.0f};
// The line's segments are 0.05 thick: resting on the floor the lowest centre is 0.025 above it.
constexpr float kLowestRestingCentre = -0.03f, kHighestRestingCentre = 0.1f;

// The bodies, in world units, shared by both variants.
struct SceneData {
  std::vector<Vec2> cup{{-1.6f, 3.2f}, {-1.5f, 0}, {1.5f, 0}, {1.6f, 3.2f}};
  struct Segment {
    Vec2 centre;
    float degrees;
    float length;
  };
  std::vector<Segment> line;
  std::vector<Vec2> drops;

  SceneData() {
    // A stroke of 40 segments drawn just above the cup's floor, flat with a slight wave, as a
    // player lays a line: it drops onto the floor and the water lands on it and runs off its ends.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 40; ++i) {
      float x = -1.3f + 2.6f * i / 40;
      pts.push_back({x, 0.04f + 0.01f * std::sin(x * 3)});
    }
    for (int i = 0; i < 40; ++i) {
      Vec2 a = pts[i], b = pts[i + 1], d = b - a;
      line.push_back({(a + b) * 0.5f, std::atan2(d.y, d.x) * kRadToDeg, d.length()});
    }
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 15; ++c)
        drops.push_back({-0.8f + 0.11f * c + 0.001f * ((r * c) % 7), 0.8f + 0.11f * r});
  }
};

const SceneData& data() {
  static const SceneData d;
  return d;
}

// Our layer: entities with components, stepped by engine frames of exactly one physics step.
class LayerScene {
 public:
  LayerScene() {
    engine_ = std::make_unique<Engine>();
    engine_->renderingEnabled = false;
    engine_->addSubsystem(std::make_unique<Physics>());
    const SceneData& d = data();
    Entity* cup = engine_->create("Cup");
    cup->add<EdgeCollider>(EdgeDef{.points = d.cup}, ColliderDef{.density = 0, .friction = 0.2f});
    cup->add<BoxCollider>(BoxDef{.size = kFloorHalf * 2, .offset = kFloorCentre},
                          ColliderDef{.density = 0, .friction = 0.2f});
    Entity* line = engine_->create("Line");
    line_ = line;
    for (const auto& s : d.line) {
      Entity* seg = engine_->create("Collider");
      seg->setPosition(s.centre);
      seg->setRotation(s.degrees);
      seg->setParent(line);
      seg->add<BoxCollider>(BoxDef{.size = {s.length, 0.05f}});
    }
    auto* body = line->add<RigidBody>(BodyDef{});
    float m = body->mass();
    body->useAutoMass(false);
    body->setMass(m * 500);
    Entity* tap = engine_->create("Tap");
    for (Vec2 p : d.drops) {
      Entity* drop = engine_->create("DynamicParticle");
      drop->setTag("DynamicParticle");
      drop->setPosition(p);
      drop->add<RigidBody>();
      drop->add<CircleCollider>(CircleDef{.radius = kRadius},
                                ColliderDef{.density = kDensity, .friction = kFriction, .restitution = 0});
      drop->setParent(tap);
    }
    engine_->frame(0);  // creation steps and the first flush, outside the measurement
    engine_->subsystem<Physics>()->flush();
  }
  void step() { engine_->frame(kFixedStep); }
  // The lowest centre of the line's segments.
  float lineLowest() const {
    float low = 1e9f;
    for (Entity* seg : line_->children()) low = std::min(low, seg->position().y);
    return low;
  }

 private:
  std::unique_ptr<Engine> engine_;
  Entity* line_ = nullptr;
};

// Bare Box2D with the same bodies, shapes and settings, created in the order the layer creates
// them (it batches: bodies first, then fixtures, then body types). Box2D then computes exactly the
// same steps, so the comparison measures the layer, not two diverging piles of water.
class BareScene {
 public:
  BareScene() : world_(b2Vec2(0, -9.81f)) {
    const SceneData& d = data();
    // The line and the cup, as the line's first mass reading builds them.
    b2BodyDef ld;
    b2Body* line = world_.CreateBody(&ld);
    b2BodyDef cd;
    b2Body* cup = world_.CreateBody(&cd);
    for (std::size_t i = 0; i + 1 < d.cup.size(); ++i) {
      b2EdgeShape e;
      e.SetTwoSided({d.cup[i].x, d.cup[i].y}, {d.cup[i + 1].x, d.cup[i + 1].y});
      b2FixtureDef fd;
      fd.shape = &e;
      fd.density = 0;
      fd.friction = 0.2f;
      cup->CreateFixture(&fd);
    }
    b2PolygonShape floor;
    floor.SetAsBox(kFloorHalf.x, kFloorHalf.y, {kFloorCentre.x, kFloorCentre.y}, 0);
    b2FixtureDef ff;
    ff.shape = &floor;
    ff.density = 0;
    ff.friction = 0.2f;
    cup->CreateFixture(&ff);
    for (const auto& s : d.line) {
      Affine2 m = Affine2::trs(s.centre, s.degrees, {1, 1});
      float hx = s.length / 2, hy = 0.025f;
      b2Vec2 corners[4];
      Vec2 local[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
      for (int k = 0; k < 4; ++k) corners[k] = {m.apply(local[k]).x, m.apply(local[k]).y};
      b2PolygonShape box;
      box.Set(corners, 4);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.density = 1;
      fd.friction = 0.4f;
      line->CreateFixture(&fd);
    }
    line->SetType(b2_dynamicBody);
    line_ = line;
    float mass = line->GetMass() * 500;
    // The drops.
    std::vector<b2Body*> drops;
    for (Vec2 p : d.drops) {
      b2BodyDef bd;
      bd.position = {p.x, p.y};
      drops.push_back(world_.CreateBody(&bd));
    }
    for (b2Body* b : drops) {
      b2CircleShape c;
      c.m_radius = kRadius;
      b2FixtureDef fd;
      fd.shape = &c;
      fd.density = kDensity;
      fd.friction = kFriction;
      fd.restitution = 0;
      b->CreateFixture(&fd);
    }
    // The x500 mass, keeping the centre of mass and scaling the rotational inertia.
    line->ResetMassData();
    b2MassData md;
    line->GetMassData(&md);
    float c2 = b2Dot(md.center, md.center);
    float inertia = md.I - md.mass * c2;
    float scaled = inertia * (mass / md.mass);
    md.mass = mass;
    md.I = scaled + mass * c2;
    line->SetMassData(&md);
    for (b2Body* b : drops) b->SetType(b2_dynamicBody);
  }
  void step() { world_.Step(kFixedStep, 8, 3); }
  float lineLowest() const {
    float low = 1e9f;
    for (const b2Fixture* f = line_->GetFixtureList(); f; f = f->GetNext()) {
      const auto* box = static_cast<const b2PolygonShape*>(f->GetShape());
      low = std::min(low, b2Mul(line_->GetTransform(), box->m_centroid).y);
    }
    return low;
  }

 private:
  b2World world_;
  b2Body* line_ = nullptr;
};

template <class Scene>
void runSteps(benchmark::State& state) {
  auto scene = std::make_unique<Scene>();
  int n = 0;
  // The lowest segment centre at the end of each scene: the least and the most of them.
  float sunk = 1e9f, lifted = -1e9f;
  auto note = [&] {
    float low = scene->lineLowest();
    sunk = std::min(sunk, low);
    lifted = std::max(lifted, low);
  };
  for (auto _ : state) {
    if (n == kStepsPerScene) {
      state.PauseTiming();
      note();
      scene.reset();
      scene = std::make_unique<Scene>();
      n = 0;
      state.ResumeTiming();
    }
    scene->step();
    ++n;
  }
  note();
  state.counters["line_low_min"] = sunk;
  state.counters["line_low_max"] = lifted;
  if (sunk < kLowestRestingCentre) state.SkipWithError("the line sank into the floor");
  if (lifted > kHighestRestingCentre) state.SkipWithError("the water lifted the line off the floor");
  state.SetItemsProcessed(state.iterations());
}

void BM_PhysicsStep_Layer(benchmark::State& state) { runSteps<LayerScene>(state); }
void BM_PhysicsStep_BareBox2D(benchmark::State& state) { runSteps<BareScene>(state); }

// Prints as usual and remembers each round's time per step of both variants.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
  }
  std::map<std::string, std::vector<double>> times;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int r = 0; r < rounds; ++r) {
    benchmark::RegisterBenchmark("BM_PhysicsStep_Layer", BM_PhysicsStep_Layer)
        ->Unit(benchmark::kMicrosecond)->Iterations(4 * kStepsPerScene);
    benchmark::RegisterBenchmark("BM_PhysicsStep_BareBox2D", BM_PhysicsStep_BareBox2D)
        ->Unit(benchmark::kMicrosecond)->Iterations(4 * kStepsPerScene);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& layer = reporter.times["BM_PhysicsStep_Layer"];
  const auto& bare = reporter.times["BM_PhysicsStep_BareBox2D"];
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(layer.size(), bare.size()); ++i)
    if (bare[i] > 0) ratios.push_back(layer[i] / bare[i]);
  if (!ratios.empty())
    std::printf("\nper step (medians of %zu rounds): layer %.1f us, bare Box2D %.1f us, ratio layer / bare = %.3f\n",
                ratios.size(), median(layer), median(bare), median(ratios));
  benchmark::Shutdown();
  return 0;
}
