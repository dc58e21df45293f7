// The physics facility (platform/physics.h) on real Box2D through the engine, headless: sensor and
// contact reports, body types and mass, compound bodies, queries, gravity scale, freezing, the
// two-way transform sync, continuous collision, hinges, and handlers that change the world while
// reports are delivered.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/physics.h"

using namespace brim;

namespace {

// Writes down every report its entity receives, by the other entity's name.
class Recorder : public Component {
 public:
  std::vector<std::string> sensors, contacts;
  void onSensorEnter(Collider& other) override { sensors.push_back(other.entity().name()); }
  void onContactBegin(Collider& other) override { contacts.push_back(other.entity().name()); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : phys(*engine.addSubsystem(std::make_unique<Physics>())), run(engine, kFixedStep) {}

  // An entity at `pos` with a box collider and, when `body` is given, a rigid body.
  Entity* box(const std::string& name, Vec2 pos, Vec2 size, const BodyDef* body = nullptr,
              ColliderDef material = {}) {
    Entity* e = engine.create(name);
    e->setPosition(pos);
    if (body) e->add<RigidBody>(*body);
    e->add<BoxCollider>(BoxDef{.size = size}, material);
    return e;
  }
  Entity* ball(const std::string& name, Vec2 pos, float radius, BodyDef body = {},
               ColliderDef material = {}) {
    Entity* e = engine.create(name);
    e->setPosition(pos);
    e->add<RigidBody>(body);
    e->add<CircleCollider>(CircleDef{.radius = radius}, material);
    return e;
  }
  float y(Entity* e) { return e->position().y; }

  Engine engine;
  Physics& phys;
  Runner run;
};

const BodyDef kDynamic{};
const BodyDef kStatic{.type = BodyType::Static};
const BodyDef kKinematic{.type = BodyType::Kinematic};

// ---------------------------------------------------------------------------------------------
// Reports

TEST_F(PhysicsTest, SensorReportsEachEnteringColliderOnceToBothSides) {
  Entity* sensor = box("Sensor", {0, 0}, {4, 1}, nullptr, {.sensor = true});
  auto* sensorLog = sensor->add<Recorder>();
  std::vector<Entity*> bodies;
  std::vector<Recorder*> logs;
  for (int i = 0; i < 3; ++i) {
    bodies.push_back(ball("Ball" + std::to_string(i), {-1.0f + i, 2.0f + 0.3f * i}, 0.1f));
    logs.push_back(bodies.back()->add<Recorder>());
  }
  // A body made of two triangles (two fixtures of one collider) still enters once.
  Entity* tri = engine.create("Triangles");
  tri->setPosition({1.5f, 3});
  tri->add<RigidBody>();
  tri->add<PolygonCollider>(PolygonDef{.points = {{-.2f, -.2f}, {.2f, -.2f}, {.2f, .2f},
                                                  {-.2f, -.2f}, {.2f, .2f}, {-.2f, .2f}},
                                       .triangles = true});
  logs.push_back(tri->add<Recorder>());
  bodies.push_back(tri);

  run.seconds(2);
  EXPECT_EQ(tri->get<PolygonCollider>()->fixtureCount(), 2);
  ASSERT_EQ(sensorLog->sensors.size(), 4u);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(std::count(sensorLog->sensors.begin(), sensorLog->sensors.end(), bodies[i]->name()), 1)
        << bodies[i]->name();
    EXPECT_EQ(logs[i]->sensors, std::vector<std::string>{"Sensor"}) << bodies[i]->name();
    EXPECT_LT(y(bodies[i]), -1.0f) << "a sensor stops nothing";
  }
  EXPECT_TRUE(sensorLog->contacts.empty());
}

TEST_F(PhysicsTest, ContactReachesEveryComponentOfBothEntities) {
  Entity* floor = box("Floor", {0, 0}, {10, 0.5f}, &kStatic);
  auto* f1 = floor->add<Recorder>();
  auto* f2 = floor->add<Recorder>();
  Entity* crate = box("Crate", {0, 1}, {0.5f, 0.5f}, &kDynamic);
  auto* c1 = crate->add<Recorder>();
  run.seconds(1);
  EXPECT_EQ(f1->contacts, std::vector<std::string>{"Crate"});
  EXPECT_EQ(f2->contacts, std::vector<std::string>{"Crate"});
  EXPECT_EQ(c1->contacts, std::vector<std::string>{"Floor"});
  EXPECT_TRUE(f1->sensors.empty());
}

// A floor whose handler changes the world while reports are being delivered.
class Meddler : public Component {
 public:
  int seen = 0;
  void onContactBegin(Collider& other) override {
    ++seen;
    Entity& e = other.entity();
    if (e.name() == "ToKinematic") e.get<RigidBody>()->setType(BodyType::Kinematic);
    if (e.name() == "ToDestroy") engine().destroy(&e);
    if (e.name() == "ToDisable") other.setEnabled(false);
    if (e.name() == "ToStatic") e.get<RigidBody>()->setType(BodyType::Static);
    if (e.name() == "Killer") engine().destroy(engine().find("Victim"));
    if (e.name() == "ToGas") {
      RigidBody* rb = e.get<RigidBody>();
      rb->setVelocity({0, 0});
      rb->setGravityScale(-0.5f);
      other.setEnabled(false);
    }
  }
};

TEST_F(PhysicsTest, HandlersMayChangeTypesDestroyAndDisableDuringDelivery) {
  Entity* floor = box("Floor", {0, 0}, {20, 0.5f}, &kStatic);
  auto* meddler = floor->add<Meddler>();
  const char* names[] = {"ToKinematic", "ToDestroy", "ToDisable", "ToStatic", "ToGas"};
  std::vector<Entity*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(box(names[i], {-6.0f + 3 * i, 0.6f}, {0.5f, 0.5f}, &kDynamic));
  run.seconds(2);
  EXPECT_EQ(boxes[0]->get<RigidBody>()->type(), BodyType::Kinematic);
  EXPECT_EQ(engine.find("ToDestroy"), nullptr);
  EXPECT_LT(y(boxes[2]), -1.0f) << "a disabled collider falls through the floor";
  EXPECT_NEAR(y(boxes[3]), y(boxes[0]), 0.05f);
  EXPECT_GT(y(boxes[4]), 2.0f) << "vapour rises";
  EXPECT_GE(meddler->seen, 5);
}

// Two boxes land on a floor in the same step; the floor's handler destroys "Victim" when it meets
// "Killer". Whichever report comes first, the victim's report is delivered whole or not at all, and
// in one of the two creation orders it is dropped.
TEST(PhysicsReports, ReportsOfEntitiesDestroyedBeforeDeliveryAreDropped) {
  int dropped = 0;
  for (bool killerFirst : {true, false}) {
    Engine engine;
    engine.addSubsystem(std::make_unique<Physics>());
    Runner run(engine, kFixedStep);
    Entity* floor = engine.create("Floor");
    floor->add<BoxCollider>(BoxDef{.size = {20, 0.5f}});
    floor->add<Meddler>();
    auto* floorLog = floor->add<Recorder>();
    std::vector<std::string> victimSaw;
    auto crate = [&](const char* name, float x) {
      Entity* e = engine.create(name);
      e->setPosition({x, 0.6f});
      e->add<RigidBody>();
      e->add<BoxCollider>(BoxDef{.size = {0.5f, 0.5f}});
      return e;
    };
    if (killerFirst) crate("Killer", 0);
    Entity* victim = crate("Victim", 3);
    // The victim's own component writes into the test's list, which outlives it.
    struct Witness : Component {
      std::vector<std::string>* out;
      explicit Witness(std::vector<std::string>* o) : out(o) {}
      void onContactBegin(Collider& other) override { out->push_back(other.entity().name()); }
    };
    victim->add<Witness>(&victimSaw);
    if (!killerFirst) crate("Killer", 0);
    run.seconds(1);
    EXPECT_EQ(engine.find("Victim"), nullptr);
    long floorSaw = std::count(floorLog->contacts.begin(), floorLog->contacts.end(), "Victim");
    EXPECT_EQ(floorSaw, static_cast<long>(victimSaw.size())) << "killer first: " << killerFirst;
    dropped += floorSaw == 0;
  }
  EXPECT_GE(dropped, 1);
}

// ---------------------------------------------------------------------------------------------
// Types and mass

TEST_F(PhysicsTest, StaticMadeDynamicFallsAndKeepsASetMass) {
  Entity* e = box("Glass", {0, 5}, {1, 1}, &kStatic);
  auto* rb = e->get<RigidBody>();
  run.seconds(0.5f);
  EXPECT_FLOAT_EQ(y(e), 5.0f);
  EXPECT_NEAR(rb->mass(), 1.0f, 1e-5f) << "automatic mass of a static body is read from its collider";
  rb->setMass(7);
  rb->setType(BodyType::Dynamic);
  run.seconds(0.5f);
  EXPECT_LT(y(e), 4.0f);
  EXPECT_NEAR(rb->mass(), 7.0f, 1e-4f);
  // The mass Box2D simulates with is the set one: a force gives acceleration F / 7.
  rb->setGravityScale(0);
  rb->setVelocity({0, 0});
  rb->addForce({70, 0});
  run.frame();
  EXPECT_NEAR(rb->velocity().x, 70 * kFixedStep / 7, 1e-4f);
  run.frame();
  EXPECT_NEAR(rb->velocity().x, 70 * kFixedStep / 7, 1e-4f) << "a force lasts one step";
  // Through a kinematic spell and back, and after a new collider, the mass stays 7.
  rb->setType(BodyType::Kinematic);
  run.frame();
  rb->setType(BodyType::Dynamic);
  Entity* extra = engine.create("Extra", e);
  extra->add<BoxCollider>(BoxDef{.size = {2, 2}, .offset = {1, 0}});
  EXPECT_NEAR(rb->mass(), 7.0f, 1e-4f);
}

TEST_F(PhysicsTest, CompoundLineIsOneBodyWithTheSummedMassAndTheTimes500Rule) {
  // Like a drawn line: segment children with disabled boxes, enabled at release, then a body.
  Entity* line = engine.create("Line");
  std::vector<BoxCollider*> boxes;
  float expected = 0;
  for (int i = 0; i < 20; ++i) {
    Entity* seg = engine.create("Collider");
    seg->setPosition({0.1f * i, 0.02f * i * i / 10});
    seg->setRotation(5.0f * i);
    seg->setParent(line);
    Vec2 size{0.1f + 0.01f * i, 0.05f};
    boxes.push_back(seg->add<BoxCollider>(BoxDef{.size = size}));
    boxes.back()->setEnabled(false);
    expected += size.x * size.y;
  }
  EXPECT_EQ(phys.bodyCount(), 0);
  run.frame();
  EXPECT_EQ(phys.fixtureCount(), 0) << "disabled colliders have no fixtures";
  for (BoxCollider* b : boxes) b->setEnabled(true);
  auto* rb = line->add<RigidBody>();
  float m = rb->mass();
  EXPECT_NEAR(m, expected, 1e-4f);
  EXPECT_EQ(phys.bodyCount(), 1) << "one compound body, no implicit static bodies";
  EXPECT_EQ(phys.fixtureCount(), 20);
  for (BoxCollider* b : boxes) EXPECT_EQ(b->attachedBody(), rb);
  rb->useAutoMass(false);
  rb->setMass(m * 500);
  EXPECT_NEAR(rb->mass(), expected * 500, 1e-2f);

  // It falls as one piece: the children keep their places relative to each other.
  Vec2 gap = boxes[19]->entity().position().xy() - boxes[0]->entity().position().xy();
  run.seconds(0.5f);
  EXPECT_LT(line->position().y, -0.5f);
  Vec2 gap2 = boxes[19]->entity().position().xy() - boxes[0]->entity().position().xy();
  EXPECT_NEAR(gap2.x, gap.x, 1e-4f);
  EXPECT_NEAR(gap2.y, gap.y, 1e-4f);
  EXPECT_NEAR(rb->mass(), expected * 500, 1e-2f);
}

TEST_F(PhysicsTest, ScaledAndMirroredCollidersMapIntoTheBodyFrame) {
  Entity* parent = engine.create("Tap");
  parent->setPosition({2, 1});
  parent->setRotation(90);
  parent->setLocalScale({-0.5f, 0.5f, 1});
  Entity* child = engine.create("Child", parent);
  child->setLocalPosition({2, 0, 0});  // world: (2, 1) + R90 * (-1, 0) = (2, 0)
  child->add<RigidBody>(kStatic);
  // A right triangle in the positive quadrant of the child; the mirror flips it (winding too).
  child->add<PolygonCollider>(PolygonDef{.points = {{0, 0}, {1, 0}, {0, 1}}});
  EXPECT_EQ(child->get<PolygonCollider>()->fixtureCount(), 1);
  // Local (0.4, 0.2) -> parent (2.4, 0.2) -> scaled (-1.2, 0.1) -> turned (-0.1, -1.2) -> + (2, 1).
  Vec2 inside = child->transformPoint({0.4f, 0.2f});
  EXPECT_NEAR(inside.x, 1.9f, 1e-5f);
  EXPECT_NEAR(inside.y, -0.2f, 1e-5f);
  EXPECT_EQ(phys.overlapPoint(inside), child->get<PolygonCollider>());
  EXPECT_EQ(phys.overlapPoint(child->transformPoint({-0.2f, 0.2f})), nullptr);
  // A circle grows with the larger scale factor.
  Entity* c = engine.create("Ball", parent);
  c->add<CircleCollider>(CircleDef{.radius = 1});
  EXPECT_NE(phys.overlapPoint(parent->position().xy() + Vec2{0.45f, 0}), nullptr);
  EXPECT_EQ(phys.overlapPoint(parent->position().xy() + Vec2{0.55f, 0}), nullptr);
}

TEST_F(PhysicsTest, DegenerateShapesAreLeftOutWithAWarning) {
  log::Capture cap;
  Entity* flat = box("Flat", {0, 0}, {1, 0}, &kDynamic);
  Entity* dot = engine.create("Dot");
  dot->add<PolygonCollider>(PolygonDef{.points = {{0, 0}, {0.001f, 0}, {0, 0.001f}}});
  Entity* edge = engine.create("Edge");
  edge->add<EdgeCollider>(EdgeDef{.points = {{0, 0}, {0, 0}, {1, 0}}});
  run.frames(3);
  EXPECT_EQ(flat->get<BoxCollider>()->fixtureCount(), 0);
  EXPECT_EQ(dot->get<PolygonCollider>()->fixtureCount(), 0);
  EXPECT_EQ(edge->get<EdgeCollider>()->fixtureCount(), 1) << "the zero-length piece is skipped";
  EXPECT_TRUE(cap.contains("\"Flat\" is too small or flat to collide"));
  // A box that grows usable gets its fixture.
  flat->get<BoxCollider>()->setSize({1, 1});
  EXPECT_EQ(flat->get<BoxCollider>()->fixtureCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Queries

TEST_F(PhysicsTest, RaysSkipDisabledAndSensorsAndKeepTheClosestHit) {
  // Along +x from the origin: a disabled box at 1, a sensor at 2, solids at 5 and 3 (created far
  // first so that Box2D's order differs from the distance order).
  box("Far", {5, 0}, {1, 1});
  box("Near", {3, 0}, {1, 1});
  Entity* off = box("Off", {1, 0}, {1, 1});
  off->get<BoxCollider>()->setEnabled(false);
  box("Sensor", {2, 0}, {0.5f, 2}, nullptr, {.sensor = true});

  RayHit hit = phys.raycast({0, 0}, {2, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->entity().name(), "Near");
  EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.fraction, 0.25f, 1e-5f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-5f);

  hit = phys.raycast({0, 0}, {1, 0}, 10, {.includeSensors = true});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.collider->entity().name(), "Sensor");
  phys.setQueriesHitSensors(true);
  EXPECT_EQ(phys.raycast({0, 0}, {1, 0}, 10).collider->entity().name(), "Sensor");
  EXPECT_EQ(phys.raycast({0, 0}, {1, 0}, 10, {.includeSensors = false}).collider->entity().name(), "Near");
  phys.setQueriesHitSensors(false);

  off->get<BoxCollider>()->setEnabled(true);
  EXPECT_EQ(phys.raycast({0, 0}, {1, 0}, 10).collider->entity().name(), "Off");

  struct Case {
    const char* what;
    Vec2 origin, dir;
    float distance;
    const char* expect;  // nullptr: no hit
  } cases[] = {
      {"too short to reach", {0, 0}, {1, 0}, 0.4f, nullptr},
      {"zero length", {0, 0}, {1, 0}, 0, nullptr},
      {"zero direction", {0, 0}, {0, 0}, 5, nullptr},
      {"negative length", {0, 0}, {1, 0}, -3, nullptr},
      {"not a number", {0, 0}, {1, 0}, std::nanf(""), nullptr},
      {"pointing away", {0, 0}, {-1, 0}, 10, nullptr},
      {"starting inside", {3, 0}, {1, 0}, 1, "Near"},
      {"backwards from beyond", {9, 0}, {-1, 0}, 10, "Far"},
  };
  for (const Case& c : cases) {
    RayHit h = phys.raycast(c.origin, c.dir, c.distance);
    if (!c.expect) EXPECT_FALSE(h) << c.what;
    else {
      ASSERT_TRUE(h) << c.what;
      EXPECT_EQ(h.collider->entity().name(), c.expect) << c.what;
    }
  }
  EXPECT_FALSE(phys.raycast({3, 0}, {1, 0}, 0.1f, {.startInColliders = false})) << "Box2D skips insides";
}

TEST_F(PhysicsTest, PointQueryFindsTheColliderUnderAPoint) {
  Entity* line = engine.create("Line");
  line->setPosition({0, 3});
  line->setRotation(30);
  Entity* seg = engine.create("Collider", line);
  seg->setLocalPosition({1, 0, 0});
  seg->add<BoxCollider>(BoxDef{.size = {0.5f, 0.05f}});
  line->add<RigidBody>(kStatic);
  Entity* ball = box("Solid", {-3, 0}, {1, 1});
  Entity* sens = box("Trigger", {3, 0}, {1, 1}, nullptr, {.sensor = true});
  (void)ball;

  EXPECT_EQ(phys.overlapPoint(seg->position().xy())->entity().name(), "Collider");
  EXPECT_EQ(phys.overlapPoint({-3.4f, 0.4f})->entity().name(), "Solid");
  EXPECT_EQ(phys.overlapPoint({0, 0}), nullptr);
  EXPECT_EQ(phys.overlapPoint(seg->transformPoint({0, 0.1f})), nullptr) << "just above the thin segment";
  EXPECT_EQ(phys.overlapPoint({3, 0}), nullptr) << "sensors are skipped by default";
  EXPECT_EQ(phys.overlapPoint({3, 0}, {.includeSensors = true}), sens->get<BoxCollider>());

  // A child moved relative to its body is found at its new place.
  seg->setLocalPosition({2, 0, 0});
  EXPECT_EQ(phys.overlapPoint(line->transformPoint({1, 0})), nullptr);
  EXPECT_NE(phys.overlapPoint(line->transformPoint({2, 0})), nullptr);
  // Deactivating the entity removes its colliders; activating brings them back.
  ball->setActive(false);
  EXPECT_EQ(phys.overlapPoint({-3, 0}), nullptr);
  ball->setActive(true);
  EXPECT_NE(phys.overlapPoint({-3, 0}), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Motion

TEST_F(PhysicsTest, GravityScaleSlowsOrReversesTheFall) {
  Entity* full = ball("Full", {-2, 0}, 0.1f);
  Entity* caught = ball("Caught", {0, 0}, 0.1f, {.gravityScale = 0.3f});
  Entity* vapour = ball("Vapour", {2, 0}, 0.1f);
  vapour->get<RigidBody>()->setGravityScale(-0.5f);
  run.seconds(1);
  float drop = y(full);
  EXPECT_NEAR(drop, -0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(y(caught) / drop, 0.3f, 1e-3f);
  EXPECT_NEAR(y(vapour) / drop, -0.5f, 1e-3f);
  EXPECT_NEAR(vapour->get<RigidBody>()->velocity().y, 0.5f * 9.81f, 0.01f);
}

TEST_F(PhysicsTest, FreezingAndUnsimulatedBodies) {
  Entity* pinned = box("Pinned", {0, 5}, {1, 1}, &kDynamic);
  auto* rb = pinned->get<RigidBody>();
  rb->setFreezePosition(true);
  Entity* spinner = box("Spinner", {3, 0}, {1, 1}, &kDynamic);
  auto* srb = spinner->get<RigidBody>();
  srb->setGravityScale(0);
  srb->setFreezeRotation(true);
  srb->setAngularVelocity(90);
  Entity* ghost = box("Ghost", {-3, 5}, {1, 1}, &kDynamic);
  auto* grb = ghost->get<RigidBody>();
  Entity* hidden = box("Hidden", {6, 5}, {1, 1}, &kDynamic);
  run.seconds(0.2f);
  grb->setSimulated(false);
  float ghostY = y(ghost);
  hidden->setActive(false);
  float hiddenY = y(hidden);
  Entity* faller = box("Faller", {-3, 7}, {0.5f, 0.5f}, &kDynamic);

  // A falling crate lands on the frozen body, which does not give way.
  Entity* crate = box("Crate", {0, 7}, {0.5f, 0.5f}, &kDynamic);
  run.seconds(1);
  EXPECT_FLOAT_EQ(y(pinned), 5.0f);
  EXPECT_NEAR(y(crate), 5.75f, 0.05f);
  EXPECT_FLOAT_EQ(spinner->rotation(), 0.0f);
  EXPECT_FLOAT_EQ(y(ghost), ghostY) << "out of the simulation: no gravity";
  EXPECT_EQ(phys.overlapPoint({-3, ghostY}), nullptr) << "and not seen by queries";
  EXPECT_LT(y(faller), ghostY - 0.5f) << "and others pass through it";
  EXPECT_FALSE(grb->isAwake());
  EXPECT_FLOAT_EQ(y(hidden), hiddenY) << "an inactive entity's body is out of the simulation too";

  // Unfrozen, released bodies fall again; the frozen mass survives.
  float m = rb->mass();
  rb->setFreezePosition(false);
  grb->setSimulated(true);
  hidden->setActive(true);
  run.seconds(0.5f);
  EXPECT_LT(y(pinned), 4.5f);
  EXPECT_LT(y(ghost), ghostY - 0.5f);
  EXPECT_LT(y(hidden), hiddenY - 0.5f);
  EXPECT_NEAR(rb->mass(), m, 1e-5f);
}

// Moves its entity by code every frame, as moving obstacles do.
class Mover : public Component {
 public:
  Vec2 step{0.01f, 0};
  void update() override { entity().setPosition(entity().position() + Vec3(step)); }
};

TEST_F(PhysicsTest, KinematicMovedByItsTransformCarriesWhatRestsOnIt) {
  Entity* platform = box("Platform", {0, 0}, {6, 0.2f}, &kKinematic);
  platform->add<Mover>();
  Entity* crate = box("Crate", {0, 0.36f}, {0.5f, 0.5f}, &kDynamic);
  run.seconds(0.5f);  // settle: the crate is resting on the moving platform
  float p0 = platform->position().x, c0 = crate->position().x;
  run.seconds(2);
  float moved = platform->position().x - p0;
  EXPECT_NEAR(moved, 1.0f, 1e-4f) << "the entity is where the code put it";
  EXPECT_NEAR(crate->position().x - c0, moved, 0.05f);
  EXPECT_NEAR(y(crate), 0.35f, 0.03f);
  // Once the code stops moving it, the platform stands still (no velocity left over).
  platform->get<Mover>()->setEnabled(false);
  float p1 = platform->position().x;
  run.seconds(0.5f);
  EXPECT_FLOAT_EQ(platform->position().x, p1);
  EXPECT_NEAR(platform->get<RigidBody>()->position().x, p1, 1e-4f);
}

TEST_F(PhysicsTest, DynamicAndStaticBodiesMovedByCodeJumpThere) {
  Entity* crate = box("Crate", {0, 0}, {0.5f, 0.5f}, &kDynamic);
  Entity* wall = box("Wall", {5, 0}, {0.5f, 0.5f}, &kStatic);
  Entity* loose = box("Loose", {-5, 0}, {0.5f, 0.5f});  // implicit static body
  run.seconds(0.5f);
  crate->setPosition({0, 10});
  crate->setRotation(45);
  wall->setPosition({5, 10});
  loose->setPosition({-5, 10});
  run.frame();
  EXPECT_GT(crate->get<RigidBody>()->position().y, 9.85f) << "it keeps its falling speed";
  EXPECT_NEAR(crate->rotation(), 45, 1e-3f);
  EXPECT_NE(phys.overlapPoint({5, 10}), nullptr);
  EXPECT_NE(phys.overlapPoint({-5, 10}), nullptr);
  EXPECT_EQ(phys.overlapPoint({-5, 0}), nullptr);
}

TEST_F(PhysicsTest, BodiesWriteBackUnderAMirroredParent) {
  Entity* tap = engine.create("Tap");
  tap->setLocalScale({-0.35f, 0.35f, 0.35f});
  tap->setRotation(270);
  Entity* drop = ball("Drop", {1, 1}, 0.05f, {.gravityScale = 0});
  drop->setParent(tap);
  auto* rb = drop->get<RigidBody>();
  rb->setVelocity({1, 0});
  rb->setAngularVelocity(90);
  auto visibleAngle = [&] {
    Vec2 ax = drop->transformPoint({1, 0}) - drop->transformPoint({0, 0});
    return std::atan2(ax.y, ax.x) * kRadToDeg;
  };
  float before = visibleAngle();
  run.seconds(1);
  EXPECT_NEAR(drop->position().x, 2, 1e-3f);
  EXPECT_NEAR(drop->position().y, 1, 1e-3f);
  // The visible x axis turned counter-clockwise by 90 degrees, as the body did, although the
  // mirrored parent turns local angles the other way round.
  EXPECT_NEAR(std::remainder(visibleAngle() - before - 90, 360.0f), 0, 0.5f);
  EXPECT_EQ(phys.overlapPoint(drop->position().xy()), drop->get<CircleCollider>());
  EXPECT_NEAR(rb->position().x, 2, 1e-3f);
}

// A heavy, weightless dynamic line with 40 drops falling onto it from `height` units above;
// returns how many ended up below the line.
int dropsThroughLine(bool bullet, float height) {
  Engine e;
  e.addSubsystem(std::make_unique<Physics>());
  Runner r(e, kFixedStep);
  Entity* line = e.create("Line");
  line->add<BoxCollider>(BoxDef{.size = {4, 0.05f}});
  auto* rb = line->add<RigidBody>(BodyDef{.gravityScale = 0, .bullet = bullet});
  rb->useAutoMass(false);
  rb->setMass(1e4f);
  rb->setFreezeRotation(true);
  std::vector<Entity*> drops;
  for (int i = 0; i < 40; ++i) {
    Entity* d = e.create("Drop");
    d->setPosition({-1.9f + 0.095f * i, height + 0.013f * i});
    d->add<RigidBody>();
    d->add<CircleCollider>(CircleDef{.radius = 0.05f}, ColliderDef{.density = 100, .friction = 0.05f});
    drops.push_back(d);
  }
  r.seconds(std::sqrt(2 * height / 9.81f) + 0.5f);
  int through = 0;
  for (Entity* d : drops) through += d->position().y < -0.1f;
  return through;
}

// Without continuous collision against dynamic bodies fast drops go through a dynamic line; with
// `bullet` none does, neither at the speed water reaches (a fall of 6 units) nor much faster.
TEST(PhysicsBullet, BulletLineStopsFastDrops) {
  EXPECT_GT(dropsThroughLine(false, 6), 0) << "the drops must be fast enough to tunnel without bullet";
  EXPECT_EQ(dropsThroughLine(true, 6), 0);
  EXPECT_EQ(dropsThroughLine(true, 20), 0);
}

TEST_F(PhysicsTest, HingeWithMotorTurnsAboutItsAnchor) {
  Entity* wheel = engine.create("Wheel");
  wheel->setPosition({0, 2});
  wheel->add<BoxCollider>(BoxDef{.size = {2, 0.2f}});
  wheel->add<RigidBody>();
  auto* hinge = wheel->add<HingeJoint>(HingeDef{.useMotor = true, .motorSpeed = 90, .maxMotorTorque = 1000});
  // A rotator turning about its end.
  Entity* arm = engine.create("Arm");
  arm->setPosition({5, 2});
  arm->add<BoxCollider>(BoxDef{.size = {2, 0.2f}, .offset = {1, 0}});
  arm->add<RigidBody>();
  arm->add<HingeJoint>(HingeDef{.anchor = {0, 0}});
  run.seconds(1);
  EXPECT_TRUE(hinge->isConnected());
  EXPECT_NEAR(wheel->position().x, 0, 1e-2f);
  EXPECT_NEAR(wheel->position().y, 2, 1e-2f);
  EXPECT_NEAR(hinge->angle(), 90, 3);
  EXPECT_NEAR(std::remainder(wheel->rotation() - 90, 360.0f), 0, 3);
  EXPECT_NEAR(arm->position().x, 5, 1e-2f);
  EXPECT_LT(std::remainder(arm->rotation(), 360.0f), -30) << "the free arm swings down about its end";
  // The joint goes with its body's entity; nothing dangles.
  engine.destroy(wheel);
  run.frames(2);
  EXPECT_EQ(phys.bodyCount(), 1);
}

TEST_F(PhysicsTest, CollidersMoveBetweenBodiesAsRigidBodiesComeAndGo) {
  Entity* obstacle = engine.create("Obstacle");
  obstacle->setPosition({0, 3});
  Entity* part = engine.create("Part", obstacle);
  part->add<BoxCollider>(BoxDef{.size = {1, 1}});
  run.frames(2);
  EXPECT_EQ(phys.bodyCount(), 1) << "implicit static body";
  EXPECT_EQ(part->get<BoxCollider>()->attachedBody(), nullptr);
  auto* rb = obstacle->add<RigidBody>();
  EXPECT_EQ(part->get<BoxCollider>()->attachedBody(), rb);
  EXPECT_EQ(phys.bodyCount(), 1);
  run.seconds(0.5f);
  EXPECT_LT(obstacle->position().y, 2.5f);
  engine.destroy(rb);
  run.frame();  // the body leaves the world at the end of this frame
  float yNow = obstacle->position().y;
  run.seconds(0.5f);
  EXPECT_EQ(part->get<BoxCollider>()->attachedBody(), nullptr);
  EXPECT_FLOAT_EQ(obstacle->position().y, yNow) << "back on an implicit static body";
  EXPECT_NE(phys.overlapPoint({0, yNow}), nullptr);
  EXPECT_EQ(phys.bodyCount(), 1);
}

// Drops that do something unpleasant to whatever they touch: the world has to stay consistent
// (checked under the sanitizers by the same test) through destruction, disabling, type changes,
// deactivation and re-parenting during delivery, and through scene reloads.
class Prankster : public Component {
 public:
  explicit Prankster(unsigned seed) : n_(seed) {}
  void onContactBegin(Collider& other) override {
    Entity& o = other.entity();
    if (o.name() == "Floor" || o.name() == "Cup") return;
    switch ((n_ = n_ * 1103515245u + 12345u) >> 16 & 7) {
      case 0: engine().destroy(&o); break;
      case 1: other.setEnabled(false); break;
      case 2:
        if (auto* rb = o.getInParent<RigidBody>()) rb->setType(BodyType::Kinematic);
        break;
      case 3: o.setActive(false); break;
      case 4: entity().setParent(&o); break;
      case 5: engine().destroy(&entity()); break;
      case 6:
        if (auto* rb = o.getInParent<RigidBody>()) engine().destroy(rb);
        break;
      default: other.setSensor(!other.isSensor()); break;
    }
  }

 private:
  unsigned n_;
};

class Pourer : public Component {
 public:
  unsigned n = 1;
  void fixedUpdate() override {
    Entity* d = engine().create("Drop");
    d->setPosition({-1.0f + 0.01f * (n % 200), 3});
    d->add<RigidBody>();
    d->add<CircleCollider>(CircleDef{.radius = 0.05f}, ColliderDef{.density = 100, .friction = 0.05f});
    d->add<Prankster>(n++);
  }
};

TEST_F(PhysicsTest, WorldStaysConsistentThroughPranksAndReloads) {
  engine.registerScene("Churn", 0, [](Engine& e) {
    Entity* cup = e.create("Cup");
    cup->add<EdgeCollider>(EdgeDef{.points = {{-2, 3}, {-1.5f, 0}, {1.5f, 0}, {2, 3}}});
    Entity* line = e.create("Line");
    for (int i = 0; i < 10; ++i) {
      Entity* seg = e.create("Collider", line);
      seg->setLocalPosition({-1 + 0.2f * i, 1, 0});
      seg->add<BoxCollider>(BoxDef{.size = {0.2f, 0.05f}});
    }
    line->add<RigidBody>(BodyDef{.bullet = true})->setMass(50);
    Entity* wheel = e.create("Wheel");
    wheel->setPosition({0.5f, 2});
    wheel->add<RigidBody>();
    wheel->add<BoxCollider>(BoxDef{.size = {1, 0.1f}});
    wheel->add<HingeJoint>(HingeDef{.useMotor = true, .motorSpeed = 180});
    e.create("Tap")->add<Pourer>();
  });
  engine.registerScene("Empty", 1, [](Engine&) {});
  run.start("Churn");
  for (int round = 0; round < 3; ++round) {
    run.seconds(3);
    EXPECT_GT(phys.bodyCount(), 20);
    // Queries in the middle of the mess must still be safe.
    phys.raycast({-2, 0.5f}, {1, 0}, 4);
    phys.overlapPoint({0, 0.5f});
    engine.loadScene("Churn");
    run.frame();
  }
  engine.loadScene("Empty");
  run.frame();
  EXPECT_EQ(phys.bodyCount(), 0);
  EXPECT_EQ(phys.fixtureCount(), 0);
}

}  // namespace
