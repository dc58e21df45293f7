// The template and scene registry, and the scene load at the end of the frame.
#include "platform/engine.h"

#include <algorithm>

#include "platform/log.h"

namespace brim {

// ---------------------------------------------------------------------------------------------
// Templates and scenes

void Engine::registerTemplate(std::string name, TemplateBuilder build) {
  // Registering a name again replaces its earlier builder.
  templates_[std::move(name)] = std::move(build);
}

bool Engine::hasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

Entity* Engine::instantiate(std::string_view name) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log::error("Unknown template \"" + std::string(name) + "\": register it before instantiating");
    return nullptr;
  }
  beginBuild();
  Entity* root = it->second(*this);
  endBuild();
  return root;
}

Entity* Engine::instantiate(std::string_view name, Vec3 position) {
  auto it = templates_.find(name);
  // The other overload logs the unknown name and returns null.
  if (it == templates_.end()) return instantiate(name);
  beginBuild();
  Entity* root = it->second(*this);
  // The root is placed while the build is still open, so whatever endBuild() sets off sees the
  // final position. The builder may return null.
  if (root) root->setPosition(position);
  endBuild();
  return root;
}

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder build) {
  // An entry is replaced when either its name or its index matches: registering "B" at index 0
  // where "A" holds 0 removes "A".
  for (auto& s : scenes_)
    if (s.info.name == name || s.info.buildIndex == buildIndex) {
      s = {{std::move(name), buildIndex}, std::move(build)};
      return;
    }
  scenes_.push_back({{std::move(name), buildIndex}, std::move(build)});
}

bool Engine::loadScene(std::string_view name) {
  for (auto& s : scenes_)
    if (s.info.name == name) {
      // Only a copy is stored here; applySceneLoad() does the work at the end of the frame. When
      // several loads are asked for in one frame, the last one wins.
      pendingScene_ = s;
      return true;
    }
  log::error("Scene \"" + std::string(name) + "\" is not registered");
  return false;
}

bool Engine::loadScene(int buildIndex) {
  for (auto& s : scenes_)
    if (s.info.buildIndex == buildIndex) {
      pendingScene_ = s;
      return true;
    }
  log::error("No scene has build index " + std::to_string(buildIndex));
  return false;
}

void Engine::onSceneLoaded(Object* owner, std::function<void(const SceneInfo&, LoadMode)> fn) {
  Subscription s;
  // An expired weak pointer looks the same as one never set, so this flag tells a subscription
  // whose owner has gone from one that never had an owner and is never dropped.
  s.owned = owner != nullptr;
  if (owner) s.owner = owner->weak_from_this();
  s.fn = std::move(fn);
  sceneSubs_.push_back(std::move(s));
}

void Engine::applySceneLoad() {
  if (!pendingScene_) return;
  // The request is taken out and cleared before anything runs, so a loadScene() made by the
  // builder or a subscriber is kept for the end of the next frame.
  SceneEntry entry = std::move(*pendingScene_);
  pendingScene_.reset();
  // Only roots are tested, so an entity below a persistent root is not marked here, whatever its
  // own flag says.
  for (auto& e : entities_)
    if (e->alive() && !e->parent_ && !e->persistent_) markDying(e.get());
  flushDestroyed();
  active_ = entry.info;
  // Set before the build, so timeSinceSceneLoad() already reads 0 inside the builder.
  clocks_.sceneLoadTime = clocks_.gameTime;
  beginBuild();
  entry.build(*this);
  endBuild();
  sceneSubs_.erase(std::remove_if(sceneSubs_.begin(), sceneSubs_.end(),
                                  [](const Subscription& s) {
                                    if (!s.owned) return false;
                                    auto o = s.owner.lock();
                                    return !o || !o->alive();
                                  }),
                   sceneSubs_.end());
  // A callback may subscribe and so grow sceneSubs_, hence the loop over a copy. Owners are
  // checked again before each call because an earlier callback may have ended one.
  auto subs = sceneSubs_;
  for (auto& s : subs) {
    if (s.owned) {
      auto o = s.owner.lock();
      if (!o || !o->alive()) continue;
    }
    s.fn(active_, LoadMode::Single);
  }
}

}  // namespace brim
