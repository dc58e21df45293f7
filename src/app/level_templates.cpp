#include "app/level_templates.h"

#include <algorithm>

#include "app/art.h"
#include "app/sounds.h"
#include "app/tutorial_hand.h"
#include "level_data/level_builder.h"
#include "level_data/level_database.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "play/glass.h"
#include "play/motion.h"
#include "play/water.h"

namespace brim {

namespace {

// Draw orders of the world, back to front.
constexpr int kOrderObjects = 1;
constexpr int kOrderWater = 0;
constexpr int kOrderTrail = -1;
constexpr int kOrderGlass = 2;
constexpr int kOrderPin = 4;
constexpr int kOrderFace = 4;
constexpr int kOrderHint = 5;
constexpr int kOrderTap = 6;
constexpr int kOrderSteam = 4;

// Materials.
constexpr ColliderDef kSolid{.density = 1, .friction = 0.4f, .restitution = 0};
constexpr ColliderDef kWood{.density = 4, .friction = 0.5f, .restitution = 0};
constexpr ColliderDef kSensor{.density = 0, .friction = 0, .restitution = 0, .sensor = true};

// ---------------------------------------------------------------------------------------------
// Placed objects

art::Shape shapeOf(TypeOfObj k) {
  switch (k) {
    case TypeOfObj::Triangle_N:
    case TypeOfObj::Triangle_O:
    case TypeOfObj::Triangle_H: return art::Shape::Triangle;
    case TypeOfObj::Circle_N:
    case TypeOfObj::Circle_O:
    case TypeOfObj::Circle_H: return art::Shape::Circle;
    default: return art::Shape::Square;
  }
}

art::Look lookOf(TypeOfObj k) {
  switch (k) {
    case TypeOfObj::Triangle_O:
    case TypeOfObj::Square_O:
    case TypeOfObj::Circle_O: return art::Look::Falling;
    case TypeOfObj::Triangle_H:
    case TypeOfObj::Square_H:
    case TypeOfObj::Circle_H: return art::Look::Hot;
    default: return art::Look::Fixed;
  }
}

void addShapeCollider(Entity* e, art::Shape shape, ColliderDef material) {
  switch (shape) {
    case art::Shape::Triangle:
      e->add<PolygonCollider>(PolygonDef{.points = {{0, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}}, material);
      break;
    case art::Shape::Square: e->add<BoxCollider>(BoxDef{.size = {1, 1}}, material); break;
    case art::Shape::Circle: e->add<CircleCollider>(CircleDef{.radius = 0.5f}, material); break;
  }
}

// Fixed, falling and hot shapes: one entity with the picture, the collider and, for the falling
// ones, a body (the play controller freezes it until the first release).
Entity* buildShape(Engine& eng, TypeOfObj kind) {
  Entity* e = eng.create(typeOfObjName(static_cast<int>(kind)));
  art::Shape shape = shapeOf(kind);
  art::Look look = lookOf(kind);
  e->add<SpriteRenderer>(SpriteDef{.texture = art::object(shape, look), .sortingOrder = kOrderObjects});
  if (look == art::Look::Falling) {
    e->setTag(kObstacleTag);
    e->add<RigidBody>(BodyDef{.type = BodyType::Dynamic, .angularDamping = 0.2f});
    addShapeCollider(e, shape, kWood);
  } else {
    if (look == art::Look::Hot) e->setTag(kHotTag);
    addShapeCollider(e, shape, kSolid);
  }
  return e;
}

// A hot vent that puffs steam.
Entity* buildVent(Engine& eng) {
  Entity* e = eng.create(typeOfObjName(static_cast<int>(TypeOfObj::vapour)));
  e->setTag(kHotTag);
  e->add<SpriteRenderer>(SpriteDef{.texture = art::vent(), .size = {1, 0.5f}, .sortingOrder = kOrderObjects});
  e->add<BoxCollider>(BoxDef{.size = {1, 0.5f}}, kSolid);
  Entity* steam = eng.create("Steam", e);
  steam->setLocalPosition({0, 0.22f, 0});
  steam->add<ParticleEffect>(ParticleDef{.burstCount = 3,
                                         .rate = 16,
                                         .duration = 1e6f,
                                         .colors = {{0.90f, 0.92f, 0.95f, 0.8f}, {0.80f, 0.83f, 0.88f, 0.75f}},
                                         .speedMin = 0.4f,
                                         .speedMax = 0.9f,
                                         .direction = 90,
                                         .spread = 30,
                                         .lifetime = 1.8f,
                                         .gravity = {0, 0.3f},
                                         .startSize = 0.22f,
                                         .endSize = 0.75f,
                                         .spin = 60,
                                         .fadeOut = true,
                                         .area = {0.6f, 0.05f},
                                         .texture = art::puff(),
                                         .sortingOrder = kOrderSteam,
                                         .playOnAwake = true,
                                         .seed = 9});
  return e;
}

// The pin at a hinge: child 2 of every rotating kind, held at world size 0.3 by the builder.
Entity* addPin(Engine& eng, Entity* root, Vec2 at) {
  Entity* pin = eng.create("Pin", root);
  pin->setLocalPosition({at, 0});
  pin->add<SpriteRenderer>(SpriteDef{.texture = art::pin(), .sortingOrder = kOrderPin});
  return pin;
}

// A free paddle wheel: two crossed blades on a hinge at the centre; water and lines turn it.
Entity* buildWheel(Engine& eng) {
  Entity* e = eng.create(typeOfObjName(static_cast<int>(TypeOfObj::rotator)));
  e->add<RigidBody>(BodyDef{.type = BodyType::Dynamic, .angularDamping = 0.4f});
  e->add<HingeJoint>(HingeDef{.anchor = {0, 0}});
  for (int i = 0; i < 2; ++i) {
    Entity* b = eng.create(i == 0 ? "BladeA" : "BladeB", e);
    b->setLocalEuler({0, 0, i == 0 ? 0.0f : 90.0f});
    b->add<SpriteRenderer>(SpriteDef{.texture = art::blade(), .size = {1, 0.14f}, .sortingOrder = kOrderObjects});
    b->add<BoxCollider>(BoxDef{.size = {1, 0.14f}}, ColliderDef{.density = 3, .friction = 0.4f});
  }
  addPin(eng, e, {0, 0});
  return e;
}

// A square that slides to and fro on its own.
Entity* buildSlider(Engine& eng) {
  Entity* e = eng.create(typeOfObjName(static_cast<int>(TypeOfObj::Square_T)));
  e->add<RigidBody>(BodyDef{.type = BodyType::Kinematic});
  e->add<SpriteRenderer>(
      SpriteDef{.texture = art::object(art::Shape::Square, art::Look::Moving), .sortingOrder = kOrderObjects});
  e->add<BoxCollider>(BoxDef{.size = {1, 1}}, kSolid);
  auto* move = e->add<TrignometricMovement>();
  move->Distance = {1.0f, 0, 0};
  move->MovementFrequency = {1.2f, 0, 0};
  return e;
}

// A bar on a motor hinge, turning about its centre (C) or its left end (E).
Entity* buildLineRotator(Engine& eng, bool aboutEnd) {
  constexpr float kLength = 1.5f, kThickness = 0.12f;
  TypeOfObj kind = aboutEnd ? TypeOfObj::line_Rotator_E : TypeOfObj::line_Rotator_C;
  Entity* e = eng.create(typeOfObjName(static_cast<int>(kind)));
  e->add<RigidBody>(BodyDef{.type = BodyType::Dynamic});
  e->add<HingeJoint>(HingeDef{.anchor = {0, 0},
                              .useMotor = true,
                              .motorSpeed = aboutEnd ? -45.0f : 40.0f,
                              .maxMotorTorque = 1e5f});
  const float centre = aboutEnd ? kLength / 2 : 0;
  Entity* barEntity = eng.create("Bar", e);
  barEntity->setLocalPosition({centre, 0, 0});
  barEntity->add<SpriteRenderer>(
      SpriteDef{.texture = art::bar(), .size = {kLength, kThickness}, .sortingOrder = kOrderObjects});
  barEntity->add<BoxCollider>(BoxDef{.size = {kLength, kThickness}}, ColliderDef{.density = 2, .friction = 0.4f});
  // The bracket the bar turns on, behind the pin.
  Entity* mount = eng.create("Mount", e);
  mount->add<SpriteRenderer>(SpriteDef{.texture = art::object(art::Shape::Circle, art::Look::Fixed),
                                       .size = {0.32f, 0.32f},
                                       .sortingOrder = kOrderObjects + 1});
  addPin(eng, e, {0, 0});
  return e;
}

Entity* buildObject(Engine& eng, int kind) {
  switch (static_cast<TypeOfObj>(kind)) {
    case TypeOfObj::vapour: return buildVent(eng);
    case TypeOfObj::rotator: return buildWheel(eng);
    case TypeOfObj::Square_T: return buildSlider(eng);
    case TypeOfObj::line_Rotator_C: return buildLineRotator(eng, false);
    case TypeOfObj::line_Rotator_E: return buildLineRotator(eng, true);
    default: return buildShape(eng, static_cast<TypeOfObj>(kind));
  }
}

// ---------------------------------------------------------------------------------------------
// The glass

constexpr float kInnerHalfWidth = 0.5f;
constexpr float kInnerHeight = 1.4f;
constexpr float kFillHeight = kInnerHeight * 0.85f;

// The rims of the walls, where the lid's underside rests.
constexpr float kLidUnderside = 1.44f;

// Swings the lid's picture shut about its hinge: from standing open to closed in kLidCloseSeconds,
// slowing as it lands.
class LidSwing : public Component {
 public:
  void start() override { apply(); }
  void update() override {
    if (t_ >= kLidCloseSeconds) return;
    t_ += deltaTime();
    apply();
  }

 private:
  void apply() {
    float u = std::min(1.0f, t_ / kLidCloseSeconds);
    float eased = 1 - (1 - u) * (1 - u) * (1 - u);
    entity().setLocalEuler({0, 0, kLidOpenAngle * (1 - eased)});
  }
  float t_ = 0;
};

Entity* buildGlass(Engine& eng) {
  Entity* root = eng.create(kGlassTemplateName);
  Entity* body = eng.create("GlassParent", root);
  body->setTag("GlassParent");
  // Not a bullet: a bullet body with a glassful of water in contact loses its support during
  // Box2D's continuous-collision sub-steps and sinks through what it stands on. The thick foot and
  // the boxes behind the thin edge walls keep the water in instead.
  body->add<RigidBody>(BodyDef{.type = BodyType::Dynamic, .angularDamping = 0.5f});

  Entity* walls = eng.create("GlassBody", body);
  walls->add<SpriteRenderer>(SpriteDef{.texture = art::glass(),
                                       .size = {1.24f, 1.6f},
                                       .pivot = {0.5f, 0.14f / 1.6f},
                                       .sortingOrder = kOrderGlass});
  // Each wall runs down its side and along half the floor, past the middle; the right one is the
  // left one mirrored, so the play controller's offset (-0.02, 0) moves both outward.
  for (int i = 0; i < 2; ++i) {
    Entity* w = eng.create(i == 0 ? "LeftWall" : "RightWall", walls);
    if (i == 1) w->setLocalScale({-1, 1, 1});
    w->add<EdgeCollider>(EdgeDef{.points = {{-kInnerHalfWidth, kInnerHeight}, {-kInnerHalfWidth, 0}, {0.12f, 0}},
                                 .offset = {-0.02f, 0},
                                 .edgeRadius = 0.015f},
                         ColliderDef{.density = 0, .friction = 0.2f});
  }
  // The foot gives the glass its weight (about 48, 60 % of a winning glass of water), low down so
  // it stands steady; its top is the floor, so water pressed on the floor meets a solid block.
  Entity* foot = eng.create("Foot", walls);
  foot->add<BoxCollider>(BoxDef{.size = {1.18f, 0.135f}, .offset = {0, -0.0675f}},
                         ColliderDef{.density = 300, .friction = 0.6f});
  // Solid backs behind the thin walls, as thick as the walls in the picture.
  for (float side : {-1.0f, 1.0f}) {
    Entity* back = eng.create(side < 0 ? "LeftBack" : "RightBack", walls);
    back->add<BoxCollider>(BoxDef{.size = {0.07f, kInnerHeight}, .offset = {side * 0.555f, kInnerHeight / 2}},
                           ColliderDef{.density = 0, .friction = 0.2f});
  }

  Entity* fill = eng.create("Fill", body);
  Entity* faceEntity = eng.create("GlassFace", fill);  // first child of the fill sensor's parent
  faceEntity->setLocalPosition({0, 0.72f, 0});
  faceEntity->add<SpriteRenderer>(
      SpriteDef{.texture = art::face(art::Face::Calm), .size = {0.6f, 0.3f}, .sortingOrder = kOrderFace});
  Entity* sensor = eng.create("FillSensor", fill);
  sensor->add<BoxCollider>(BoxDef{.size = {2 * kInnerHalfWidth, kFillHeight}, .offset = {0, kFillHeight / 2}},
                           kSensor);
  sensor->add<GlassFill>();

  Entity* outer = eng.create("OuterSensor", body);
  for (float side : {-1.0f, 1.0f})
    outer->add<BoxCollider>(BoxDef{.size = {0.3f, 1.5f}, .offset = {side * 0.74f, 0.6f}}, kSensor);
  outer->add<GlassOut>();

  Entity* obstacle = eng.create("ObstacleSensor", body);
  obstacle->add<BoxCollider>(BoxDef{.size = {0.86f, 1.0f}, .offset = {0, 0.55f}}, kSensor);
  obstacle->add<ObstacleInGlass>();

  // The lid: the solid edge sits in the plate of its picture, on the rims of the walls; the picture
  // swings shut about its hinge on the left rim when the lid comes on at the win.
  Entity* lid = eng.create(kLevelOverLidName, body);
  lid->add<EdgeCollider>(EdgeDef{.points = {{-0.56f, kLidUnderside + 0.035f}, {0.56f, kLidUnderside + 0.035f}},
                                 .edgeRadius = 0.035f},
                         ColliderDef{.density = 0});
  Entity* lidPicture = eng.create(kLidPictureName, lid);
  lidPicture->setLocalPosition({-0.62f + 0.035f, kLidUnderside + 0.035f, 0});
  lidPicture->add<SpriteRenderer>(SpriteDef{.texture = art::lid(),
                                            .size = {1.24f, 0.2f},
                                            .pivot = {0.035f / 1.24f, (0.04f + 0.035f) / 0.2f},
                                            .sortingOrder = kOrderGlass + 1});
  lidPicture->add<LidSwing>();
  lid->setActive(false);

  // The shelf the glass stands on: static, not part of the glass's body.
  Entity* shelf = eng.create("GlassShelf", root);
  shelf->setLocalPosition({0, -0.175f, 0});
  shelf->add<SpriteRenderer>(SpriteDef{.texture = art::object(art::Shape::Square, art::Look::Fixed),
                                       .size = {1.4f, 0.08f},
                                       .sortingOrder = kOrderObjects});
  shelf->add<BoxCollider>(BoxDef{.size = {1.4f, 0.08f}}, kSolid);
  return root;
}

// ---------------------------------------------------------------------------------------------
// The tap, its collider, the hint, the tutorial, the cameras, the particle

// The tap picture is 2.4 local units square with its mouth just above the origin, where the
// particles are born; the level builder scales it by 0.35.
constexpr float kTapSize = 2.4f;

Entity* buildTap(Engine& eng) {
  Entity* e = eng.create(kTapTemplateName);
  e->setTag(kTapTag);
  e->add<SpriteRenderer>(SpriteDef{.texture = art::tap(),
                                   .size = {kTapSize, kTapSize},
                                   .pivot = {0.5f, 0.0f},
                                   .sortingOrder = kOrderTap});
  e->add<ParticleGenerator>()->setEnabled(false);
  e->add<AudioSource>(AudioSourceDef{.clip = makeWaterSound(), .loop = true, .volume = 0.6f});
  return e;
}

// The tap's solid shape, in the tap's frame (the builder copies the tap's placement onto it).
Entity* buildExternalCollider(Engine& eng) {
  Entity* e = eng.create(kExternalColliderTemplateName);
  e->add<BoxCollider>(BoxDef{.size = {0.41f, 1.1f}, .offset = {0, 0.75f}}, kSolid);
  e->add<CircleCollider>(CircleDef{.radius = 0.32f, .offset = {0, 1.284f}}, kSolid);
  e->add<BoxCollider>(BoxDef{.size = {1.25f, 0.41f}, .offset = {0.62f, 1.284f}}, kSolid);
  return e;
}

Entity* buildHint(Engine& eng) {
  Entity* e = eng.create(kHintTemplateName);
  e->setTag("Hint");
  Color c{0.20f, 0.72f, 0.38f, 0.75f};
  e->add<LineRenderer>(LineDef{.startWidth = 0.07f,
                               .endWidth = 0.07f,
                               .startColor = c,
                               .endColor = c,
                               .capVertices = 8,
                               .sortingOrder = kOrderHint});
  return e;
}

// Level 1's tutorial: a hand that draws the level's hint line, leaving a faint trace behind it.
Entity* buildAnimation(Engine& eng) {
  Entity* e = eng.create(kAnimationTemplateName);
  Entity* trace = eng.create("Trace", e);
  Color c{0.16f, 0.17f, 0.22f, 0.35f};
  auto* line = trace->add<LineRenderer>(LineDef{.useWorldSpace = true,
                                                .startWidth = 0.05f,
                                                .endWidth = 0.05f,
                                                .startColor = c,
                                                .endColor = c,
                                                .capVertices = 8,
                                                .sortingOrder = kOrderHint});
  Entity* handEntity = eng.create("Hand", e);
  handEntity->add<SpriteRenderer>(
      SpriteDef{.texture = art::hand(), .size = {0.7f, 0.7f}, .pivot = {0.3f, 0.88f}, .sortingOrder = 30});
  auto* tutorial = e->add<TutorialHand>();
  tutorial->hand = handEntity;
  tutorial->trace = line;
  e->setActive(false);
  return e;
}

// Both cameras show the portrait view, 10 world units tall, centred at the origin.
Entity* buildCamera(Engine& eng, const char* name, bool withWinEffects) {
  Entity* e = eng.create(name);
  e->setTag("MainCamera");
  e->setPosition({0, 0, -10});
  e->add<Camera>(CameraDef{.orthographicSize = 5, .background = {0.86f, 0.93f, 0.98f, 1}});
  if (!withWinEffects) return e;
  e->add<AudioSource>(AudioSourceDef{.clip = makeWinSound(), .volume = 0.9f});
  // Confetti from both bottom corners, and sparkles in the middle.
  for (float side : {-1.0f, 1.0f}) {
    Entity* fx = eng.create(side < 0 ? "ConfettiLeft" : "ConfettiRight", e);
    fx->setLocalPosition({side * 2.6f, -5.1f, 10});
    fx->add<ParticleEffect>(ParticleDef{.burstCount = 80,
                                        .speedMin = 7,
                                        .speedMax = 11.5f,
                                        .direction = side < 0 ? 68.0f : 112.0f,
                                        .spread = 36,
                                        .lifetime = 2.4f,
                                        .gravity = {0, -6.5f},
                                        .startSize = 0.16f,
                                        .endSize = 0.11f,
                                        .spin = 540,
                                        .sortingOrder = 60,
                                        .seed = side < 0 ? 3u : 4u});
  }
  Entity* sparkle = eng.create("Sparkles", e);
  sparkle->setLocalPosition({0, 0.5f, 10});
  sparkle->add<ParticleEffect>(ParticleDef{.burstCount = 28,
                                           .colors = {{1, 0.85f, 0.25f, 1}, {1, 1, 0.7f, 1}},
                                           .speedMin = 1.5f,
                                           .speedMax = 4,
                                           .lifetime = 1.4f,
                                           .gravity = {0, -1.5f},
                                           .startSize = 0.32f,
                                           .endSize = 0.05f,
                                           .spin = 180,
                                           .area = {2.5f, 2.5f},
                                           .texture = art::star(true),
                                           .sortingOrder = 61,
                                           .seed = 5});
  return e;
}

Entity* buildParticle(Engine& eng) {
  Entity* e = eng.create(kParticleTemplate);
  e->setTag(kParticleTemplate);
  e->add<RigidBody>(BodyDef{.type = BodyType::Dynamic});
  e->add<CircleCollider>(CircleDef{.radius = kWater.particleRadius},
                         ColliderDef{.density = kWater.particleDensity,
                                     .friction = kWater.particleFriction,
                                     .restitution = 0});
  e->add<SpriteRenderer>(SpriteDef{.texture = art::particle(),
                                   .size = {0.16f, 0.16f},
                                   .color = {0.24f, 0.58f, 1.0f, 1},
                                   .sortingOrder = kOrderWater});
  e->add<TrailRenderer>(TrailDef{.time = 0.12f,
                                 .startWidth = 0.1f,
                                 .endWidth = 0.03f,
                                 .startColor = {0.38f, 0.70f, 1.0f, 0.7f},
                                 .endColor = {0.38f, 0.70f, 1.0f, 0},
                                 .minVertexDistance = 0.03f,
                                 .sortingOrder = kOrderTrail});
  e->add<DynamicParticle>();
  e->add<ContinuousWhenFast>();
  return e;
}

}  // namespace

std::vector<std::string> levelObjectTemplateNames() {
  std::vector<std::string> names;
  for (int k = 0; k < kTypeOfObjCount; ++k) names.emplace_back(typeOfObjName(k));
  return names;
}

void registerLevelTemplates(Engine& engine) {
  for (int k = 0; k < kTypeOfObjCount; ++k)
    engine.registerTemplate(typeOfObjName(k), [k](Engine& e) { return buildObject(e, k); });
  engine.registerTemplate(kGlassTemplateName, buildGlass);
  engine.registerTemplate(kTapTemplateName, buildTap);
  engine.registerTemplate(kExternalColliderTemplateName, buildExternalCollider);
  engine.registerTemplate(kHintTemplateName, buildHint);
  engine.registerTemplate(kAnimationTemplateName, buildAnimation);
  engine.registerTemplate(kMainCameraName, [](Engine& e) { return buildCamera(e, kMainCameraName, false); });
  engine.registerTemplate(kMainCameraTemplate, [](Engine& e) { return buildCamera(e, kMainCameraTemplate, true); });
  engine.registerTemplate(kParticleTemplate, buildParticle);
}

}  // namespace brim
