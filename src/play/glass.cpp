/*
 * Turns water caught in the glass into a win or a reload, and keeps the result. Each particle
 * entering the glass's sensor raises a count and restarts a countdown; reaching the winning count
 * freezes play through GameManager::LevelOver, stores the stars and opens the level-complete panel
 * two seconds later. If the countdown runs out first, the level scene is loaded again. GameManager
 * reaches the fill sensor through GlassFill::instance, to pass on the ink left and to switch the
 * sad face, while the two small sensors at the end handle obstacles inside the glass and water
 * leaving it.
 */
#include "play/glass.h"

#include <cmath>

#include "level_data/data_handler.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "play/game_manager.h"
#include "play/play_hooks.h"
#include "play/water.h"
#include "state/keys.h"
#include "state/star_record.h"

namespace brim {

GlassFill* GlassFill::instance = nullptr;

// Works on whole percent, rounded down, with the same limits at which GameManager::showInk hides
// the stars: 0.76 gives 3, 0.6 gives 2, 0.1 gives 0.
int starsForInk(float ink) {
  float q = std::floor(ink * 100.0f);
  if (q >= 75) return 3;
  if (q >= 50) return 2;
  if (q >= 25) return 1;
  return 0;
}

// Character level - 1 holds a level's stars, and a stored digit is only ever raised. With "31",
// level 4 and 2 stars, one '0' is padded and the result is "3102"; level 1 with 2 stars leaves
// "31" as it is.
std::string mergeStars(const std::string& starCount, int level, int stars) {
  if (level < 1 || stars < 0 || stars > 9) return starCount;
  const char digit = static_cast<char>('0' + stars);
  const std::size_t index = static_cast<std::size_t>(level - 1);
  std::string out = starCount;
  if (out.size() < static_cast<std::size_t>(level)) {
    // Levels skipped on the way (unlocked by other means) hold no stars yet; padding keeps every
    // digit at its own level's index.
    if (out.size() < index) out.append(index - out.size(), '0');
    out.push_back(digit);
  } else if (out[index] < digit) {
    out[index] = digit;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// GlassFill

void GlassFill::awake() {
  if (!instance) instance = this;
}

void GlassFill::start() {
  gm = engine().findComponent<GameManager>();
  hasLevelFailed = false;
  hasLevelWon = false;
}

void GlassFill::onDestroy() {
  if (instance == this) instance = nullptr;
}

void GlassFill::onSensorEnter(Collider& other) {
  Entity& e = other.entity();
  if (!e.compareTag(kParticleTemplate) || hasLevelFailed) return;
  if (trigCont == 0) showFace(false);
  // The new tag keeps a particle from being counted again, and lets GlassOut recognise it.
  e.setTag(kCaughtTag);
  if (auto* body = e.get<RigidBody>()) {
    body->setGravityScale(0.3f);
    body->setVelocity(body->velocity() * 0.25f);
  }
  int n = ++trigCont;
  if (n <= kWinCount - 1) {
    cancelChecks();
    // Water is arriving again: a stalled-water cue goes (a spill's cue stays, its reload is due).
    if (GameManager* g = gm.get(); g && !g->isInvoking("RelScene")) g->HideRestartCue();
    // Each catch starts the wait afresh, so the reload comes only after five seconds without a new
    // particle.
    scheduleCheck(5);
    return;
  }
  if (n > kWinCount) return;
  // The win.
  int stars = starsForInk(penCapacity);
  // With no star earned, Star keeps its earlier value, which storeResult and nextScene then use.
  if (stars > 0) Star = stars;
  showFace(true);
  if (prefs().getInt(keys::SFX) == 0)
    if (Camera* cam = Camera::main())
      if (auto* sound = cam->entity().get<AudioSource>()) sound->play();
  invoke("nextScene", 2, [this] { nextScene(); });
  cancelChecks();
  hasLevelWon = true;
  if (GameManager* g = gm.get()) g->LevelOver();
  storeResult();
  playWinEffects();
}

void GlassFill::scheduleCheck(float delay) {
  invoke("Check", delay, [this] { Check(); });
  // A second before the reload the player is told why.
  invoke("CheckCue", delay - kRestartCueLead, [this] {
    // The flags are read when the cue fires, so an obstacle that fell in after scheduling still
    // changes the text.
    if (hasLevelWon) return;
    if (GameManager* g = gm.get()) g->ShowRestartCue(hasLevelFailed ? kObstacleInGlassText : kOutOfWaterText);
  });
}

void GlassFill::cancelChecks() {
  cancelInvoke("Check");
  cancelInvoke("CheckCue");
}

void GlassFill::showSadFace(bool on) {
  GameManager* g = gm.get();
  Entity* parent = entity().parent();
  Entity* faceHolder = parent ? parent->child(0) : nullptr;
  auto* sprite = faceHolder ? faceHolder->get<SpriteRenderer>() : nullptr;
  // Leaving when nothing changes keeps a second "on" from saving the sad face as the one to
  // restore.
  if (!g || !sprite || on == sad_) return;
  if (on) {
    faceBeforeCue_ = sprite->texture;
    sprite->texture = g->SadGlass;
  } else {
    sprite->texture = faceBeforeCue_;
  }
  sad_ = on;
}

void GlassFill::showFace(bool happy) {
  GameManager* g = gm.get();
  Entity* parent = entity().parent();
  Entity* faceHolder = parent ? parent->child(0) : nullptr;
  if (!g || !faceHolder) return;
  // Clearing this on a win matters: LevelOver hides the cue next, and would otherwise put the
  // older face back over the happy one.
  sad_ = false;
  if (auto* sprite = faceHolder->get<SpriteRenderer>())
    sprite->texture = happy ? g->HappyGlass : g->SurpriseGlass;
}

void GlassFill::playWinEffects() {
  Camera* cam = Camera::main();
  if (!cam) return;
  for (Entity* child : cam->entity().children())
    if (child->alive())
      if (auto* effect = child->get<ParticleEffect>()) effect->play();
}

void GlassFill::Check() {
  if (hasLevelWon) return;
  if (DataHandler* data = DataHandler::Data) data->retryCount += 1;
  engine().loadScene(engine().activeScene().buildIndex);
  log::info("Check");
}

void GlassFill::ResetLevel() { scheduleCheck(8); }

void GlassFill::storeResult() {
  DataHandler* data = DataHandler::Data;
  if (!data) {
    log::error("GlassFill: no data holder; the result of the level is not stored");
    return;
  }
  const int level = data->currentLevel;
  prefs().setInt(keys::HighestUnlockLevel, level);
  std::string merged = mergeStars(data->starCount, level, Star);
  if (merged != data->starCount) {
    data->starCount = merged;
    prefs().setString(keys::StarCountFB, merged);
  }
  // The per-level keys follow the string, so the score below is the level's best.
  storeStarKeys(merged);
  play_hooks::call(play_hooks::levelCompleted, device::appVersion(), std::to_string(level),
                   prefs().getInt(levelStarKey(level)));
  if (play_hooks::socialLoggedIn && play_hooks::socialLoggedIn()) play_hooks::call(play_hooks::uploadProgress);
}

// Loads no scene; it opens the panel and lights the first Star pictures, so 2 shows two and hides
// the third.
void GlassFill::nextScene() {
  if (Entity* canvas = engine().find("Canvas")) {
    if (Entity* panel = canvas->child(kLevelCompletePanelIndex)) {
      panel->setActive(true);
      for (int i = 0; i < 3; ++i)
        if (Entity* starPicture = panel->child(static_cast<std::size_t>(kPanelFirstStarIndex + i)))
          starPicture->setActive(i < Star);
    } else {
      log::warn("GlassFill: \"Canvas\" has no level-complete panel at child 10");
    }
  }
  play_hooks::call(play_hooks::showFreeSpin);
}

// ---------------------------------------------------------------------------------------------
// ObstacleInGlass, GlassOut

void ObstacleInGlass::onSensorEnter(Collider& other) {
  if (!other.entity().compareTag(kObstacleTag)) return;
  // This does not reload by itself: further water is ignored, so a check already pending is no
  // longer put off.
  if (GlassFill* fill = GlassFill::instance) fill->hasLevelFailed = true;
  log::info("Level Has Failed");
}

void GlassOut::start() { play_hooks::call(play_hooks::levelStartCadence); }

void GlassOut::onSensorEnter(Collider& other) {
  Entity& e = other.entity();
  if (!e.compareTag(kCaughtTag)) return;
  // Undoes the reduced gravity from the catch; the tag stays, so falling back in neither counts
  // nor slows the particle.
  if (auto* body = e.get<RigidBody>()) body->setGravityScale(1.0f);
}

}  // namespace brim
