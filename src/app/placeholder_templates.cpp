/*
 * Maps each template name to a function that builds a small entity tree, then lays out a whole
 * level scene from those names. The names must be registered before buildPlaceholderLevelScene
 * runs, because it instantiates everything but the builder's own entity by name. The level builder
 * receives the fixed objects as pointers but the object kinds only as a list of names.
 */
#include "app/placeholder_templates.h"

#include "level_data/level_builder.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace brim {

namespace {

// Tags by variant letter: O(bstacle) objects fall after the first release, H(ot) ones and the
// vapour source turn water into vapour.
const char* tagForKind(int kind) {
  switch (static_cast<TypeOfObj>(kind)) {
    case TypeOfObj::Triangle_O:
    case TypeOfObj::Square_O:
    case TypeOfObj::Circle_O: return "Obstacle";
    case TypeOfObj::Triangle_H:
    case TypeOfObj::Square_H:
    case TypeOfObj::Circle_H:
    case TypeOfObj::vapour: return "Hot";
    // The other kinds, rotators included, and numbers outside the enum end here, so the result is
    // never null.
    default: return "Untagged";
  }
}

bool isRotator(int kind) {
  return kind == static_cast<int>(TypeOfObj::rotator) ||
         kind == static_cast<int>(TypeOfObj::line_Rotator_C) ||
         kind == static_cast<int>(TypeOfObj::line_Rotator_E);
}

Entity* buildObject(Engine& e, int kind) {
  Entity* root = e.create(typeOfObjName(kind));
  root->setTag(tagForKind(kind));
  // Shape takes child index 0, which puts Arm at 1 and Hub at 2 on a rotator; another child
  // created in between would shift the hub.
  e.create("Shape", root);
  if (isRotator(kind)) {
    // Child order matters: the builder keeps child 2, the hub, at a fixed world size.
    e.create("Arm", root);
    e.create("Hub", root);
  }
  return root;
}

Entity* buildGlass(Engine& e) {
  Entity* root = e.create(kGlassTemplate);
  Entity* body = e.create("GlassParent", root);
  body->setTag("GlassParent");
  Entity* walls = e.create("GlassBody", body);
  e.create("LeftWall", walls);
  e.create("RightWall", walls);
  Entity* fill = e.create("Fill", body);
  e.create("GlassFace", fill);  // first child of the fill sensor's parent: the face sprite
  e.create("FillSensor", fill);
  e.create("OuterSensor", body);
  e.create("ObstacleSensor", body);
  return root;
}

Entity* buildTap(Engine& e) {
  Entity* root = e.create(kTapTemplate);
  root->setTag("Interactive");
  e.create("Spout", root);
  return root;
}

Entity* buildHint(Engine& e) {
  Entity* root = e.create(kHintTemplate);
  root->setTag("Hint");
  // Equal start and end values give one width and colour along the whole line; its points are not
  // set here.
  root->add<LineRenderer>(LineDef{.startWidth = 0.08f,
                                  .endWidth = 0.08f,
                                  .startColor = {0.2f, 0.6f, 1, 0.8f},
                                  .endColor = {0.2f, 0.6f, 1, 0.8f},
                                  .capVertices = 6,
                                  .sortingOrder = 5});
  return root;
}

Entity* buildAnimation(Engine& e) {
  Entity* root = e.create(kAnimationTemplate);
  // Switched off inside the template function, so each instance starts inactive without its caller
  // having to do it.
  root->setActive(false);
  return root;
}

// Both cameras show the portrait view, 10 world units tall, centred at the origin.
Entity* buildCamera(Engine& e, const char* name) {
  Entity* root = e.create(name);
  root->setTag("MainCamera");
  root->setPosition({0, 0, -10});
  // The size is half the view's height: 5 shows y from -5 to 5.
  root->add<Camera>(CameraDef{.orthographicSize = 5});
  return root;
}

}  // namespace

std::vector<std::string> objectTemplateNames() {
  std::vector<std::string> names;
  // Pushed in kind order, so index k names kind k. Registration uses the same typeOfObjName call,
  // which keeps this list and the registered names in step.
  for (int k = 0; k < kTypeOfObjCount; ++k) names.emplace_back(typeOfObjName(k));
  return names;
}

void registerPlaceholderTemplates(Engine& engine) {
  // Each lambda copies its own k; a reference would dangle once the loop has ended.
  for (int k = 0; k < kTypeOfObjCount; ++k)
    engine.registerTemplate(typeOfObjName(k), [k](Engine& e) { return buildObject(e, k); });
  engine.registerTemplate(kGlassTemplate, buildGlass);
  engine.registerTemplate(kTapTemplate, buildTap);
  engine.registerTemplate(kExternalColliderTemplate,
                          [](Engine& e) { return e.create(kExternalColliderTemplate); });
  engine.registerTemplate(kHintTemplate, buildHint);
  engine.registerTemplate(kAnimationTemplate, buildAnimation);
  // Both cameras share one function and differ only in the entity name passed to it.
  engine.registerTemplate(kSceneCameraTemplate, [](Engine& e) { return buildCamera(e, kMainCameraName); });
  engine.registerTemplate(kMainCameraTemplate, [](Engine& e) { return buildCamera(e, kMainCameraTemplate); });
}

void buildPlaceholderLevelScene(Engine& engine) {
  // One group, so the builder's creation step runs after it is wired and every object exists.
  engine.beginBuild();
  engine.instantiate(kSceneCameraTemplate);
  Entity* glass = engine.instantiate(kGlassTemplate);
  Entity* tap = engine.instantiate(kTapTemplate);
  Entity* external = engine.instantiate(kExternalColliderTemplate);
  Entity* hint = engine.instantiate(kHintTemplate);
  Entity* animation = engine.instantiate(kAnimationTemplate);
  Entity* holder = engine.create("LevelBuilder");
  auto* builder = holder->add<LoadLevelInScene>();
  builder->objectTemplates = objectTemplateNames();
  builder->particleSource = tap;
  builder->externalCollider = external;
  builder->glass = glass;
  builder->hint = hint;
  builder->animation = animation;
  // The builder's fields must be set before this call, since its creation step runs once the group
  // closes.
  engine.endBuild();
}

}  // namespace brim
