// One physics step of a level at its busiest: a cup (static edges), 450 live water drops (radius
// 0.05, density 100, friction 0.05, restitution 0) and a drawn line of 40 segments (a dynamic bullet
// compound body with the x500 mass), through our layer (engine frame of one step: component steps,
// transform sync, Box2D, write-back, reports) and through bare Box2D with the same bodies.
//
// Each scene runs 250 steps (5 s: the drops fall, splash and settle) and is then built afresh, with
// the clock stopped while building. The program prints the ratio layer / bare at the end.
//   build-<you>/bench_physics [--benchmark_min_time=2]
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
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
    // A shallow V of 40 segments lying in the cup, as a drawn stroke would.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 40; ++i) {
      float x = -1.3f + 2.6f * i / 40;
      pts.push_back({x, 0.3f + 0.15f * std::fabs(x)});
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
    Entity* line = engine_->create("Line");
    for (const auto& s : d.line) {
      Entity* seg = engine_->create("Collider");
      seg->setPosition(s.centre);
      seg->setRotation(s.degrees);
      seg->setParent(line);
      seg->add<BoxCollider>(BoxDef{.size = {s.length, 0.05f}});
    }
    auto* body = line->add<RigidBody>(BodyDef{.bullet = true});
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

 private:
  std::unique_ptr<Engine> engine_;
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
    ld.bullet = true;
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

 private:
  b2World world_;
};

template <class Scene>
void runSteps(benchmark::State& state) {
  auto scene = std::make_unique<Scene>();
  int n = 0;
  for (auto _ : state) {
    if (n == kStepsPerScene) {
      state.PauseTiming();
      scene.reset();
      scene = std::make_unique<Scene>();
      n = 0;
      state.ResumeTiming();
    }
    scene->step();
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PhysicsStep_Layer(benchmark::State& state) { runSteps<LayerScene>(state); }
void BM_PhysicsStep_BareBox2D(benchmark::State& state) { runSteps<BareScene>(state); }

BENCHMARK(BM_PhysicsStep_Layer)->Unit(benchmark::kMicrosecond)->Iterations(4 * kStepsPerScene);
BENCHMARK(BM_PhysicsStep_BareBox2D)->Unit(benchmark::kMicrosecond)->Iterations(4 * kStepsPerScene);

// Prints as usual and remembers each benchmark's time per step for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto layer = reporter.times.find("BM_PhysicsStep_Layer");
  auto bare = reporter.times.find("BM_PhysicsStep_BareBox2D");
  if (layer != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
    std::printf("\nper step: layer %.1f us, bare Box2D %.1f us, ratio layer / bare = %.3f\n",
                layer->second, bare->second, layer->second / bare->second);
  benchmark::Shutdown();
  return 0;
}
