// A small level scene for the drawing tests: a camera, the play controller with its HUD (ink slider,
// percent label, three stars, coin label, a UI button), a pencil with its wobble and sound, a glass
// tagged "GlassParent" with a body, "GlassBody" with two edge walls and a fill sensor, a fixed block,
// a loose obstacle tagged "Obstacle", a tap, a hint, the tutorial object and the level-over collider.
// The engine runs headless with input, UI, physics and the renderer (drawing nothing) in the game's
// order, and the pointer is driven through the input path in window pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "level_data/data_handler.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "play/motion.h"
#include "play/water.h"
#include "tools/headless.h"

namespace brim::test {

/// World layout of the drawing scene.
inline constexpr Vec2 kBlockCentre{0, 0};      // fixed 1 x 1 box
inline constexpr Vec2 kGlassCentre{0, -3.5f};  // glass, 1.0 wide, 1.4 tall
inline constexpr Vec2 kObstacleCentre{2, 3};   // loose 0.4 box tagged "Obstacle"
inline constexpr Vec2 kTapPlace{-2, 4};
inline constexpr const char* kSceneName = "DrawingTest";

/// Builds the drawing scene into an engine.
inline void buildDrawingScene(Engine& e) {
  Entity* cam = e.create("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition({0, 0, -10});
  cam->add<Camera>(CameraDef{.orthographicSize = 5});

  // Glass: a body with two edge walls and a fill sensor.
  Entity* glass = e.create("Glass");
  glass->setTag(kGlassTag);
  glass->setPosition({kGlassCentre, 0});
  glass->add<RigidBody>();
  Entity* glassBody = e.create(kGlassBodyName, glass);
  for (float x : {-0.5f, 0.5f}) {
    Entity* wall = e.create(x < 0 ? "WallL" : "WallR", glassBody);
    wall->add<EdgeCollider>(EdgeDef{.points = {{x, -0.7f}, {x, 0.7f}}});
  }
  Entity* fill = e.create("Fill", glass);
  fill->add<BoxCollider>(BoxDef{.size = {1, 1.2f}}, ColliderDef{.sensor = true});
  fill->add<GlassFill>();

  Entity* block = e.create("Block");
  block->setPosition({kBlockCentre, 0});
  block->add<BoxCollider>(BoxDef{.size = {1, 1}});

  Entity* obstacle = e.create("Loose");
  obstacle->setTag(kObstacleTag);
  obstacle->setPosition({kObstacleCentre, 0});
  obstacle->add<RigidBody>();
  obstacle->add<BoxCollider>(BoxDef{.size = {0.4f, 0.4f}});

  Entity* tap = e.create("Tap");
  tap->setTag(kTapTag);
  tap->setPosition({kTapPlace, 0});
  tap->add<ParticleGenerator>()->setEnabled(false);

  Entity* hint = e.create("HintLine");
  hint->setTag(kHintTag);
  hint->add<LineRenderer>();

  e.create(kAnimationName);
  Entity* over = e.create("LevelOverCollider");
  over->add<BoxCollider>(BoxDef{.size = {6, 0.2f}});
  over->setActive(false);

  Entity* pencil = e.create("Pencil");
  pencil->add<SpriteRenderer>(SpriteDef{.size = {0.3f, 0.6f}});
  auto* wobble = pencil->add<TrignometricRotation>();
  wobble->AngleLimit = {0, 0, 10};
  wobble->RotationFrequency = {0, 0, 8};
  pencil->add<AudioSource>();

  // HUD.
  Entity* canvas = e.create("Canvas");
  canvas->add<Canvas>();
  canvas->add<RectTransform>(fillParent());
  auto ui = [&](const char* name, Vec2 at) {
    Entity* x = e.create(name, canvas);
    x->add<RectTransform>(anchoredRect({0, 0}, at, {200, 80}));
    return x;
  };
  auto* slider = ui("PenCapacity", {300, 100})->add<Slider>();
  auto* percent = ui("PenPercent", {600, 100})->add<Label>();
  Image* stars[3];
  for (int i = 0; i < 3; ++i)
    stars[i] = ui(("Star" + std::to_string(i + 1)).c_str(), {700.0f + 100 * i, 200})->add<Image>();
  ui(kCoinCountName, {900, 100})->add<Label>();
  Entity* button = ui("RetryButton", {150, 1800});
  button->add<Image>(ImageDef{.raycastTarget = true});
  button->add<Button>();

  Entity* controller = e.create("GameManager");
  auto* gm = controller->add<GameManager>();
  gm->lineColor = {0.1f, 0.2f, 0.6f, 1};
  gm->Pencil = pencil;
  gm->PenCapacity = slider;
  gm->PenPercent = percent;
  gm->Star1 = stars[0];
  gm->Star2 = stars[1];
  gm->Star3 = stars[2];
  gm->levelOverCollider = over;
}

/// The engine with the drawing scene loaded, and a finger to draw with.
class DrawingScene {
 public:
  /// Sets up the engine with the data holder; the scene is loaded by start().
  DrawingScene() {
    engine.renderingEnabled = false;
    engine.addSubsystem(std::make_unique<Input>());
    engine.addSubsystem(std::make_unique<Ui>());
    engine.addSubsystem(std::make_unique<Physics>());
    engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mute = true}));
    engine.addSubsystem(std::make_unique<Renderer>());
    Entity* holder = engine.create("DataHandler");
    data = holder->add<DataHandler>();
    engine.registerScene(kSceneName, 2, buildDrawingScene);
    engine.registerTemplate(kParticleTemplate, [](Engine& e) {
      Entity* p = e.create(kParticleTemplate);
      p->setTag(kParticleTemplate);
      p->add<RigidBody>();
      p->add<CircleCollider>(CircleDef{.radius = 0.05f});
      p->add<DynamicParticle>();
      return p;
    });
  }

  /// Loads the scene and runs its first frame (level start).
  void start() {
    run.start(kSceneName);
    run.frame();
  }

  /// The play controller of the current scene.
  GameManager* gm() const { return engine.findComponent<GameManager>(); }
  /// An entity of the current scene by name (active or not).
  Entity* find(const char* name) const { return engine.findIncludingInactive(name); }

  /// A world point in window pixels, through the main camera.
  static Vec2 px(Vec2 world) { return Camera::main()->worldToScreen({world, 0}); }
  /// Finger down at a world point, one frame.
  void press(Vec2 w) {
    input().pressPointer(px(w));
    run.frame();
  }
  /// Finger moved to a world point, one frame.
  void moveTo(Vec2 w) {
    input().movePointer(px(w));
    run.frame();
    finger_ = w;
  }
  /// Finger moved in a straight line to `w` at most `step` units a frame.
  void dragTo(Vec2 w, float step = 0.05f) {
    Vec2 from = finger_;
    float len = distance(from, w);
    int n = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (int i = 1; i <= n; ++i) moveTo(from + (w - from) * (static_cast<float>(i) / n));
  }
  /// Finger lifted at its place, one frame.
  void release() {
    input().releasePointer(px(finger_));
    run.frame();
  }
  /// A whole stroke through the points, at a finger's pace, then lifted.
  void stroke(std::initializer_list<Vec2> points) {
    auto it = points.begin();
    finger_ = *it;
    press(*it);
    for (++it; it != points.end(); ++it) dragTo(*it);
    release();
  }
  /// Press at a point and remember it as the finger's place.
  void down(Vec2 w) {
    finger_ = w;
    press(w);
  }

  PrivateGameFolders folders{"brim-draw"};  // a fresh player state store, default settings
  Engine engine;
  Runner run{engine, 1.0f / 60};
  DataHandler* data = nullptr;

 private:
  Vec2 finger_{};
};

}  // namespace brim::test
