/*
 * Small components that switch shell objects on and off or turn them. Two of them publish
 * themselves through a static Instance and survive scene loads, with opposite rules: DontDestroy
 * keeps the first live copy, while Connecting hands the slot to whichever copy started last.
 * Object references are looked up at each use, so an unset one is skipped.
 */
#include "progress/shell.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "progress/scenes.h"

namespace brim {

// ---------------------------------------------------------------------------------------------
// DontDestroy

DontDestroy* DontDestroy::Instance = nullptr;

// The early return comes before keepAcrossScenes, so a rejected copy is never marked to survive.
// An Instance that is no longer alive does not block a newcomer.
void DontDestroy::awake() {
  if (Instance && Instance != this && Instance->alive()) {
    engine().destroy(&entity());
    return;
  }
  Instance = this;
  engine().keepAcrossScenes(&entity());
}

// Relies on awake having settled Instance: a rejected copy fails the test and never subscribes.
// The flag stops a second handler when the object is disabled and enabled again.
void DontDestroy::onEnable() {
  if (subscribed_ || Instance != this) return;
  subscribed_ = true;
  engine().onSceneLoaded(this, [this](const SceneInfo& scene, LoadMode) {
    if (Instance != this) return;
    if (Entity* t = targetObject.get()) t->setActive(scene.buildIndex == scenes::kStartIndex);
  });
}

void DontDestroy::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading

void Loading::update() { entity().setRotation(entity().rotation() + angle); }

// ---------------------------------------------------------------------------------------------
// Connecting

Connecting* Connecting::Instance = nullptr;

void Connecting::start() {
  Instance = this;
  engine().keepAcrossScenes(&entity());
}

// An older copy may be destroyed after a newer one took the slot, so it clears only its own
// registration.
void Connecting::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Connecting::InternetConnecting() {
  log::info(kInternetConnectingLog);
  if (Entity* e = failedPanel.get()) e->setActive(false);
  if (Entity* e = connectingPanel.get()) e->setActive(true);
  if (Entity* e = canvasObj.get()) e->setActive(true);
}

void Connecting::InternetNotConnected() {
  if (Entity* e = canvasObj.get()) e->setActive(true);
  if (Image* img = popUpPanel.get()) {
    img->entity().setActive(true);
    img->setColor({0, 0, 0, 0.9f});
  }
  startTask(closeAfterDelay());
}

Task Connecting::closeAfterDelay() {
  // The references are read after the wait, because the popup or canvas may have gone during those
  // two seconds.
  co_await Seconds{kNotConnectedSeconds};
  if (Image* img = popUpPanel.get()) img->entity().setActive(false);
  if (Entity* e = canvasObj.get()) e->setActive(false);
}

void Connecting::Close() {
  log::info(kConnectingCloseLog);
  if (Entity* e = failedPanel.get()) e->setActive(false);
  if (Entity* e = connectingPanel.get()) e->setActive(false);
  if (Entity* e = canvasObj.get()) e->setActive(false);
}

// ---------------------------------------------------------------------------------------------
// IosOnly

void IosOnly::onEnable() {
  if (Entity* e = rateUSButton.get()) e->setActive(true);
  if (Label* l = rateUSText.get()) l->entity().setActive(true);
}

}  // namespace brim
