#include "play/game_manager.h"

#include <algorithm>
#include <cmath>

#include "level_data/data_handler.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "play/glass.h"
#include "play/motion.h"
#include "play/play_hooks.h"
#include "play/water.h"
#include "state/keys.h"

namespace brim {

namespace {

int currentLevelNumber() { return DataHandler::Data ? DataHandler::Data->currentLevel : 0; }

// Children that are not being destroyed (a removed segment stays listed until the frame ends).
std::size_t liveChildCount(const Entity& e) {
  std::size_t n = 0;
  for (Entity* c : e.children())
    if (c->alive()) ++n;
  return n;
}

// The polyline settings shared by drawn segments and the prediction line: world points, 0.05
// wide, rounded caps; only the colour and the sorting order differ.
LineDef drawnLineDef(Color colour, int sortingOrder) {
  LineDef def;
  def.useWorldSpace = true;
  def.startWidth = def.endWidth = kSegmentThickness;
  def.startColor = def.endColor = colour;
  def.capVertices = kLineCapVertices;
  def.sortingOrder = sortingOrder;
  return def;
}

void setBodyType(Entity* e, BodyType type) {
  if (!e) return;
  if (auto* rb = e->get<RigidBody>()) rb->setType(type);
}

void hideImage(const Ref<Image>& image) {
  if (Image* i = image.get()) i->entity().setActive(false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Level start

void GameManager::start() {
  Engine& eng = engine();

  // 1. The pencil's drawing sound follows the effects setting.
  bool sfxOn = prefs().getInt(keys::SFX) == 0;
  if (Entity* pencil = Pencil.get())
    if (auto* sound = pencil->get<AudioSource>()) sound->setEnabled(sfxOn);

  // 2. Rate prompt at a milestone level.
  rateMilestoneStep(currentLevelNumber());

  // 3. Coins owned.
  if (Entity* coins = eng.find(kCoinCountName))
    if (auto* label = coins->get<Label>()) label->setText(std::to_string(prefs().getInt(keys::Coins)));

  // 4. The glass walls: a thin edge, drawn slightly inward.
  if (Entity* body = eng.find(kGlassBodyName))
    for (std::size_t i = 0; i < 2; ++i)
      if (Entity* wall = body->child(i))
        if (auto* edge = wall->get<EdgeCollider>()) {
          edge->setOffset({-0.02f, 0});
          edge->setEdgeRadius(0.015f);
        }

  // 5. The glass and the taps; the glass is frozen until the first release.
  Glass = eng.findWithTag(kGlassTag);
  hidePencil();
  waterTap.clear();
  for (Entity* tap : eng.findAllWithTag(kTapTag)) waterTap.emplace_back(tap);
  setBodyType(Glass.get(), BodyType::Static);

  // 6. The hints are hidden; the glass's fill sensor keeps them for the hint command.
  Hint.clear();
  for (Entity* h : eng.findAllWithTag(kHintTag)) Hint.emplace_back(h);
  for (auto& h : Hint)
    if (Entity* e = h.get()) e->setActive(false);
  if (!Hint.empty() && GlassFill::instance) GlassFill::instance->Hints = Hint;

  // 7. The colour of every line drawn in this scene.
  if (lineMaterial) lineMaterial->color = lineColor;

  // 8. The obstacles are frozen until the first release.
  Obs.clear();
  for (Entity* o : eng.findAllWithTag(kObstacleTag)) Obs.emplace_back(o);
  for (auto& o : Obs) setBodyType(o.get(), BodyType::Static);
}

// ---------------------------------------------------------------------------------------------
// Frame step

void GameManager::update() {
  Input& in = input();
  const std::vector<PointerStep>& steps = in.pointerSteps();
  if (steps.empty()) {
    pointerStep({.position = in.pointerPosition(), .held = in.pointerHeld()});
    return;
  }
  // A quick flick can bring its press, moves and release within one frame: each event is stepped
  // in order, as if it had come in a frame of its own, so the stroke still draws and lifts.
  for (const PointerStep& step : steps) pointerStep(step);
}

void GameManager::pointerStep(const PointerStep& step) {
  Camera* cam = Camera::main();
  if (!cam) return;  // no camera: nothing can be drawn through it
  Vec3 W = cam->screenToWorld(step.position);
  W.z = 0;
  Vec2 P = W.xy();
  stepWorld_ = W;

  // 1. Pencil.
  if (ink() <= 0.01f || !step.held) hidePencil();

  if (step.down) {
    // 2. Pointer went down.
    if (Entity* tutorial = engine().find(kAnimationName)) tutorial->setActive(false);
    // The press went to a UI control when a UI target lies under it.
    Ui* uiSystem = engine().subsystem<Ui>();
    if (uiSystem && uiSystem->hitTest(step.position)) {
      allowDrawing = false;
    } else {
      allowDrawing = true;
      listPoint.clear();
      CreateLine(step.position);
    }
  } else if (step.held && allowDrawing && ink() > 0) {
    // 3. Pointer held.
    drawStep(W, P);
  } else if (step.up && allowDrawing) {
    // 4. Pointer released.
    releaseStep();
  }

  // 5. End step.
  LastMosPos = W;
}

void GameManager::drawStep(Vec3 W, Vec2 P) {
  Physics& world = physicsOf(engine());

  // 3.1 Point query.
  Collider* pointHit = world.overlapPoint(P);

  // 3.2 Ink: charged only for travel over free space while drawing is not blocked.
  if (LastMosPos == W) {
    setWobble(false);
  } else if (!pointHit) {
    // The pencil step's rule holds for the whole frame: at 0.01 or less the pencil stays hidden.
    if (Entity* pencil = Pencil.get(); pencil && ink() > 0.01f) {
      pencil->setActive(true);
      pencil->setPosition({LastMosPos.x, LastMosPos.y, 0});
    }
    if (!canCreate) {
      float d = distance(LastMosPos, W);
      setWobble(true);
      setInk(ink() - d * kInkPerUnit);
      showInk();
    }
  }

  // 3.3 Sampling.
  mosDis += distance(LastMosPos.xy(), P);
  if (std::find(listPoint.begin(), listPoint.end(), P) != listPoint.end() || mosDis <= kSampleDistance)
    return;
  mosDis = 0;

  // 3.4 A new point.
  if (!canCreate && !pointHit) listPoint.push_back(P);

  // 3.5
  if (listPoint.size() < 2) return;

  // 3.6 New segment from the second-to-last point to the last.
  if (!canCreate && !pointHit) addSegment(listPoint[listPoint.size() - 2], listPoint.back());

  if (!currentColliderObject || !currentSegmentBox) return;

  // 3.7 - 3.10 Obstacle rays.
  checkObstacles(W, P);
}

void GameManager::addSegment(Vec2 a, Vec2 b) {
  Entity* line = currentLine.get();
  if (!line) return;
  Engine& eng = engine();

  // 3.6.1 The segment: centred between the points, its right axis from A to B, a child of the line,
  // with a box that stays disabled until the line is released.
  Entity* segment = eng.create(kSegmentName);
  segment->setPosition({(a + b) / 2, 0});
  Vec2 dir = (b - a).normalized();
  segment->setRotation(std::atan2(dir.y, dir.x) * kRadToDeg);
  segment->setParent(line, true);
  auto* box = segment->add<BoxCollider>(BoxDef{.size = {distance(a, b), kSegmentThickness}}, segmentMaterial);
  box->setEnabled(false);
  currentColliderObject = segment;
  currentSegmentBox = box;

  // 3.6.2 From the second segment on, a polyline back to the previous segment.
  if (liveChildCount(*line) >= 2) {
    LineDef def = drawnLineDef(lineColor, kSegmentCreationSortingOrder);
    int index = segment->siblingIndex();
    Entity* previous = line->child(static_cast<std::size_t>(index - 1));
    def.points = {segment->position(), previous ? previous->position() : segment->position()};
    lines = segment->add<LineRenderer>(std::move(def));
    auto* keeper = segment->add<LineRendParent>();
    keeper->material = lineMaterial;
    keeper->alpha = lineColor.a;
  }
}

void GameManager::checkObstacles(Vec3 W, Vec2 P) {
  Physics& world = physicsOf(engine());
  Entity& segment = *currentColliderObject.get();

  // 3.7 Ray direction: along the newest segment, or towards the finger while blocked.
  Vec2 D = !canCreate ? segment.right() : (W - segment.position()).xy();

  // 3.8 Three rays of length L from the segment's centre and its two long edges.
  Vec2 C = segment.position().xy();
  Vec2 U = segment.up();
  float h = currentSegmentBox->size().y;
  float L = distance(C, P);
  Vec2 dir = D.normalized();
  hit_1 = world.raycast(C, dir, L);
  hit_2 = world.raycast(C + U * (h / 2), dir, L);
  hit_3 = world.raycast(C - U * (h / 2), dir, L);

  const RayHit* first = hit_1 ? &hit_1 : hit_2 ? &hit_2 : hit_3 ? &hit_3 : nullptr;
  if (first) {
    // 3.9 Block drawing when something other than this line lies ahead of a segment after the first.
    Entity& hitObject = first->collider->entity();
    if (hitObject.parent() != segment.parent() && !canCreate && segment.siblingIndex() >= 1) blockDrawing();
  } else {
    // 3.10 Clear ahead: drawing resumes from the last point.
    resumeDrawing();
  }
}

void GameManager::blockDrawing() {
  Entity* segment = currentColliderObject.get();
  Entity* line = segment ? segment->parent() : nullptr;
  if (!line) return;

  // 3.9.1 Drawing is blocked: no new points or segments until the way ahead is clear.
  canCreate = true;

  // 3.9.2 The newest segment goes, and so does its point.
  Entity* previous = line->child(static_cast<std::size_t>(segment->siblingIndex() - 1));
  engine().destroy(segment);
  if (!listPoint.empty()) {
    Vec2 last = listPoint.back();
    listPoint.erase(std::find(listPoint.begin(), listPoint.end(), last));
  }

  // 3.9.3 The previous segment becomes the newest and turns to face the finger.
  currentColliderObject = previous;
  currentSegmentBox = previous ? previous->get<BoxCollider>() : nullptr;
  if (!previous) return;
  previous->add<LookAtScript>();

  // 3.9.4 The prediction line from it to the finger.
  TemLine = createPredictionLine(*previous);
}

Entity* GameManager::createPredictionLine(Entity& from) {
  Entity* predict = engine().create(kPredictLineName);
  predict->setPosition(from.position());
  predict->setRotation(from.rotation());
  Color colour = lineColor.withAlpha(kPredictAlpha);
  LineDef def = drawnLineDef(colour, kPredictSortingOrder);
  def.points = {from.position(), stepWorld_};
  lines = predict->add<LineRenderer>(std::move(def));
  auto* keeper = predict->add<LineRendParent>();
  keeper->material = lineMaterial;
  keeper->alpha = kPredictAlpha;
  return predict;
}

void GameManager::resumeDrawing() {
  if (Entity* segment = currentColliderObject.get())
    if (auto* look = segment->get<LookAtScript>()) engine().destroy(look);
  if (Entity* predict = TemLine.get()) engine().destroy(predict);
  TemLine.reset();
  canCreate = false;
}

void GameManager::releaseStep() {
  // 4.1 The line becomes a heavy falling body, or goes when it has no segment.
  if (Entity* line = currentLine.get()) {
    if (liveChildCount(*line) == 0) {
      engine().destroy(line);
    } else {
      for (Entity* segment : line->children())
        if (segment->alive())
          if (auto* box = segment->get<BoxCollider>()) box->setEnabled(true);
      listLine.emplace_back(line);
      // A bullet, so that fast water cannot pass through the thin segments.
      auto* body = line->add<RigidBody>(BodyDef{.type = BodyType::Dynamic, .bullet = true});
      float mass = body->mass();
      body->useAutoMass(false);
      body->setMass(mass * kLineMassFactor);
    }
  }

  // 4.2 Physics start, once, at the first release that leaves a line.
  bool anyLine = std::any_of(listLine.begin(), listLine.end(), [](const Ref<Entity>& l) { return bool(l); });
  if (clickCont == 0 && anyLine) startPhysics();

  // 4.3 Blocked drawing ends with the stroke.
  hidePencil();
  resumeDrawing();
}

void GameManager::startPhysics() {
  if (Entity* predict = TemLine.get()) engine().destroy(predict);
  TemLine.reset();
  setBodyType(Glass.get(), BodyType::Dynamic);
  for (auto& o : Obs) setBodyType(o.get(), BodyType::Dynamic);
  for (auto& t : waterTap)
    if (Entity* tap = t.get())
      if (auto* tapComponent = tap->get<ParticleGenerator>()) tapComponent->setEnabled(true);
  play_hooks::call(play_hooks::hintButtonOff);
  ++clickCont;
}

void GameManager::CreateLine(Vec2 screenPosition) {
  (void)screenPosition;
  currentLine = engine().create(kLineName);
}

// ---------------------------------------------------------------------------------------------
// Outcome steps

void GameManager::WaterCheck() {
  ++WatrCont;
  if (WatrCont == kWaterLossCount && currentLevelNumber() != kNoWaterLossLevel && !levelWon) {
    invoke("RelScene", kWaterLossReloadDelay, [this] { RelScene(); });
    invoke("RelSceneCue", kWaterLossReloadDelay - kRestartCueLead, [this] {
      if (!levelWon) ShowRestartCue(kSpilledText);
    });
  }
}

void GameManager::LevelOver() {
  levelWon = true;
  if (Entity* glass = Glass.get())
    if (auto* body = glass->get<RigidBody>()) {
      body->setFreezePosition(true);
      body->setFreezeRotation(true);
    }
  if (Entity* e = levelOverCollider.get()) e->setActive(true);
  hidePencil();
  cancelInvoke("RelScene");
  cancelInvoke("RelSceneCue");
  HideRestartCue();
}

void GameManager::RelScene() {
  if (DataHandler::Data) ++DataHandler::Data->retryCount;
  Engine& eng = engine();
  const SceneInfo& scene = eng.activeScene();
  if (!scene.name.empty())
    eng.loadScene(scene.name);
  else
    eng.loadScene(scene.buildIndex);
}

void GameManager::ShowRestartCue(const std::string& why) {
  if (Entity* cue = restartCue.get()) {
    if (auto* label = cue->getInChildren<Label>()) label->setText(why);
    cue->setActive(true);
  }
  if (GlassFill* fill = GlassFill::instance) fill->showSadFace(true);
}

void GameManager::HideRestartCue() {
  if (Entity* cue = restartCue.get()) cue->setActive(false);
  if (GlassFill* fill = GlassFill::instance) fill->showSadFace(false);
}

void GameManager::StopAllPhysics() {
  for (auto& l : listLine)
    if (Entity* line = l.get())
      if (auto* body = line->get<RigidBody>()) {
        body->setType(BodyType::Kinematic);
        body->setSimulated(false);
      }
}

// ---------------------------------------------------------------------------------------------
// Ink and pencil

float GameManager::ink() const {
  if (Slider* s = PenCapacity.get()) return s->value();
  return inkWithoutSlider_;
}

void GameManager::setInk(float value) {
  if (Slider* s = PenCapacity.get())
    s->setValue(value);  // the slider keeps it within 0..1
  else
    inkWithoutSlider_ = std::clamp(value, 0.0f, 1.0f);
}

void GameManager::showInk() {
  float left = ink();
  int q = static_cast<int>(std::floor(left * 100));
  if (Label* percent = PenPercent.get()) percent->setText(std::to_string(q) + " %");
  if (GlassFill::instance) GlassFill::instance->penCapacity = left;
  if (q <= 74) hideImage(Star3);
  if (q <= 49) hideImage(Star2);
  if (q <= 24) hideImage(Star1);
}

void GameManager::hidePencil() {
  if (Entity* pencil = Pencil.get()) pencil->setActive(false);
}

void GameManager::setWobble(bool on) {
  if (Entity* pencil = Pencil.get())
    if (auto* wobble = pencil->get<TrignometricRotation>()) wobble->setEnabled(on);
}

}  // namespace brim
