/*
 * Draws one stroke into a running level and follows the game to its outcome. The player puts a
 * probe component into the level scene, and the two share one State through a shared pointer, so
 * the readings outlive the scene. At the end of a frame the probe copies counts, ink and glass
 * tilt into State and notes a win or a reload request. The player steps the frames and reads State
 * to decide whether to go on.
 */
#include "tools/stroke_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/time.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "play/water.h"

namespace brim {

// What the probe reads at the end of every frame.
struct StrokePlayer::State {
  PlayResult last;          // the latest reading
  bool won = false;
  float winTime = 0;        // game seconds since the scene load at the win
  bool reloadSeen = false;  // the level scene asked to be reloaded
  float reloadTime = 0;
  std::function<void()> beforeReload;
};

namespace {

// Reads the level at the end of each frame (after the delayed calls, before a scene load).
class PlayProbe final : public Component {
 public:
  explicit PlayProbe(std::shared_ptr<StrokePlayer::State> s) : s_(std::move(s)) {}
  void start() override { startTask(watch()); }

 private:
  Task watch() {
    for (;;) {
      co_await EndOfFrame{};
      read();
    }
  }
  void read() {
    StrokePlayer::State& s = *s_;
    // After a reload request the reading stays as it is, so no later frame can overwrite the
    // counts the play ended with.
    if (s.reloadSeen) return;
    if (GlassFill* g = GlassFill::instance) {
      s.last.caught = g->trigCont;
      s.last.stars = g->Star;
      if (g->hasLevelWon && !s.won) {
        s.won = true;
        s.winTime = timeSinceSceneLoad();
      }
    }
    // The glass and the play controller are looked up once: a search of the scene every frame
    // walks every particle.
    if (!glass_) glass_ = engine().findWithTag("GlassParent");
    if (Entity* glass = glass_.get()) {
      // The turn from upright, folded into [0, 180].
      float turn = std::fabs(std::remainder(glass->rotation(), 360.0f));
      // A rotation of 350 leaves a remainder of -10, so a turn of 10. The largest value is kept
      // even if the glass rights itself later.
      s.last.maxGlassTilt = std::max(s.last.maxGlassTilt, turn);
    }
    if (!gm_) gm_ = engine().findComponent<GameManager>();
    if (GameManager* gm = gm_.get()) {
      s.last.leftView = gm->WatrCont;
      s.last.ink = gm->ink();
      s.last.strokeReleased = gm->clickCont > 0;
    }
    if (engine().sceneLoadPending()) {
      s.reloadSeen = true;
      s.reloadTime = timeSinceSceneLoad();
      // Hashed here because current() cannot reach these particles after the reload. reloadSeen is
      // already set, so beforeReload runs once.
      s.last.particleHash = hashParticles(engine(), &s.last.particles);
      if (s.beforeReload) s.beforeReload();
    }
  }
  std::shared_ptr<StrokePlayer::State> s_;
  Ref<Entity> glass_;
  Ref<GameManager> gm_;
};

}  // namespace

// Mixes the exact bits of x and y, then the gas flag, of each particle, so the smallest drift in a
// position changes the hash. The order of the particles counts too; z does not.
std::uint64_t hashParticles(Engine& engine, int* count) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  };
  int n = 0;
  for (DynamicParticle* p : engine.findComponents<DynamicParticle>()) {
    Vec3 at = p->entity().position();
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &at.x, 4);
    std::memcpy(&bits[1], &at.y, 4);
    mix(bits, sizeof bits);
    unsigned char gas = p->gas ? 1 : 0;
    mix(&gas, 1);
    ++n;
  }
  if (count) *count = n;
  return h;
}

std::string PlayResult::json() const {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "{\"level\":%d,\"outcome\":\"%s\",\"caught\":%d,\"left_view\":%d,\"ink\":%.4f,\"stars\":%d,"
                "\"game_seconds\":%.3f,\"particles\":%d,\"particle_hash\":\"%016llx\",\"line\":%s}",
                level, outcome.c_str(), caught, leftView, static_cast<double>(ink), stars,
                static_cast<double>(gameSeconds), particles, static_cast<unsigned long long>(particleHash),
                strokeReleased ? "true" : "false");
  return buf;
}

StrokePlayer::StrokePlayer(Runner& runner, StrokePlayerDef def)
    : runner_(runner), def_(def), state_(std::make_shared<State>()) {
  state_->beforeReload = def_.beforeReload;
  Entity* probe = runner_.engine().create("StrokeProbe");
  probe->add<PlayProbe>(state_);
}

StrokePlayer::~StrokePlayer() = default;

void StrokePlayer::frame() { runner_.frame(); }

bool StrokePlayer::restarted() const { return state_->reloadSeen; }

// A win outranks the timeout: with maxSeconds 60, afterWin 2.2 and a win at 59, the play goes on
// to 61.2.
bool StrokePlayer::decided() const {
  const State& s = *state_;
  if (s.reloadSeen) return true;
  float t = timeSinceSceneLoad();
  if (s.won) return t - s.winTime >= def_.afterWin;
  return t >= def_.maxSeconds;
}

bool StrokePlayer::draw(const std::vector<Vec2>& worldPoints) {
  if (worldPoints.empty()) return !decided();
  auto screen = [](Vec2 w, Vec2& out) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    out = cam->worldToScreen({w.x, w.y, 0});
    return true;
  };
  // One frame first, so the scene's start steps have run (the camera swap is already done).
  frame();
  Vec2 px;
  if (!screen(worldPoints.front(), px)) return false;
  input().pressPointer(px);
  frame();
  // At speed 5 and 0.02 seconds a frame the step is 0.1, so a segment 0.25 long takes 3 frames.
  // The lower bound keeps the division below valid when the speed or the frame time is 0.
  const float step = std::max(1e-4f, def_.fingerSpeed * runner_.frameSeconds());
  for (std::size_t i = 1; i < worldPoints.size(); ++i) {
    Vec2 a = worldPoints[i - 1], b = worldPoints[i];
    // At least one move per segment, so a repeated point still takes a frame.
    int n = std::max(1, static_cast<int>(std::ceil(distance(a, b) / step)));
    for (int k = 1; k <= n; ++k) {
      if (decided()) return false;
      if (!screen(a + (b - a) * (static_cast<float>(k) / n), px)) return false;
      input().movePointer(px);
      frame();
    }
  }
  if (!screen(worldPoints.back(), px)) return false;
  input().releasePointer(px);
  frame();
  return !decided();
}

PlayResult StrokePlayer::runToOutcome() {
  while (!decided()) frame();
  return current();
}

PlayResult StrokePlayer::play(const std::vector<Vec2>& worldPoints) {
  // The result can be ignored: if the level was decided during the stroke, runToOutcome() returns
  // without another frame.
  draw(worldPoints);
  return runToOutcome();
}

PlayResult StrokePlayer::current() const {
  const State& s = *state_;
  PlayResult r = s.last;
  if (DataHandler* data = DataHandler::Data) r.level = data->currentLevel;
  if (s.reloadSeen) {
    // The scene is gone: everything comes from the reading taken just before the reload.
    r.outcome = s.won ? "won" : "restarted";
    r.gameSeconds = s.won ? s.winTime : s.reloadTime;
    return r;
  }
  // While the scene stands, the particles are hashed at the time of the call; caught, ink and tilt
  // are from the last end of frame.
  r.particleHash = hashParticles(runner_.engine(), &r.particles);
  if (s.won) {
    r.outcome = "won";
    r.gameSeconds = s.winTime;
  } else {
    r.outcome = decided() ? "timeout" : "running";
    r.gameSeconds = timeSinceSceneLoad();
  }
  return r;
}

}  // namespace brim
