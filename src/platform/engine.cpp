// The engine's construction, and the entities and components it owns: creation, activation,
// destruction at the end of the frame, lookup.
#include "platform/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"

namespace brim {

// Entities live in one owning list in creation order, and their components are led through awake,
// enable, disable and destroy. A component wakes when it is added, when the outermost build group
// ends, or when its entity becomes active, whichever first finds it ready. Its awoken_ and
// enabledCalled_ flags keep the closing steps paired with the opening ones. Destroying only marks
// and queues; flushDestroyed later runs the closing steps, unlinks and frees, so pointers held
// during the frame stay usable until then.
Engine* Engine::current_ = nullptr;

// ---------------------------------------------------------------------------------------------
// Engine: construction

Engine::Engine() {
  if (current_) log::error("A second engine was created; the first one stays current");
  else current_ = this;
}

Engine::~Engine() {
  // Destroy everything with its steps, while the subsystems still exist.
  for (auto& e : entities_)
    if (e->alive() && !e->parent_) markDying(e.get());
  flushDestroyed();
  for (auto& t : tasks_)
    if (t.h) t.h.destroy();
  tasks_.clear();
  invokes_.clear();
  // Every shutdown runs before any subsystem is freed, so one can still reach another through the
  // engine.
  for (auto& s : subsystems_) s->shutdown(*this);
  subsystems_.clear();
  // An engine that never became current must not clear the pointer to the one that did.
  if (current_ == this) current_ = nullptr;
}

Engine& Engine::current() {
  assert(current_ && "no engine exists");
  return *current_;
}

bool Engine::exists() { return current_ != nullptr; }

// ---------------------------------------------------------------------------------------------
// Entities and components

Entity* Engine::create(std::string name, Entity* parent) {
  auto e = std::make_shared<Entity>(*this, std::move(name));
  Entity* raw = e.get();
  entities_.push_back(std::move(e));
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
    // A child made under an inactive parent starts inactive, so its components do not wake until
    // it is activated.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return raw;
}

void Engine::componentAdded(Component* c, bool wantsUpdate, bool wantsFixed) {
  c->wantsUpdate_ = wantsUpdate;
  c->wantsFixedUpdate_ = wantsFixed;
  if (wantsUpdate) updatables_.push_back(c);
  if (wantsFixed) fixedUpdatables_.push_back(c);
  if (buildDepth_ > 0) pendingAwake_.push_back(c);
  else awaken(c);
}

void Engine::awaken(Component* c) {
  // Like an inactive object in a real engine, a component on an inactive entity wakes up when the
  // entity is first activated.
  if (c->awoken_ || !c->alive() || !c->entity_->alive() || !c->entity_->activeInHierarchy_) return;
  // Set before awake() runs, so an activation change made inside awake() cannot wake the component
  // a second time.
  c->awoken_ = true;
  c->awake();
  pendingStart_.push_back(c);
  enableChanged(c);
}

void Engine::enableChanged(Component* c) {
  if (!c->awoken_) {
    // awaken calls back into this method once awoken_ is set, which then delivers onEnable; if the
    // entity is inactive, awaken returns and nothing happens.
    if (buildDepth_ == 0) awaken(c);
    return;
  }
  // The wanted state is compared with what was last reported, so repeated changes that leave it
  // the same call nothing.
  bool should = c->alive() && c->enabled_ && c->entity_->alive() && c->entity_->activeInHierarchy_;
  if (should && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->onEnable();
  } else if (!should && c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
}

void Engine::entityActiveChanged(Entity* e) {
  // Looping by index survives callbacks that add components, which could reallocate the vector and
  // invalidate iterators.
  for (std::size_t i = 0; i < e->components_.size(); ++i) {
    Component* c = e->components_[i].get();
    if (!c->awoken_) {
      if (buildDepth_ == 0) awaken(c);
    } else {
      enableChanged(c);
    }
  }
}

void Engine::beginBuild() { ++buildDepth_; }

void Engine::endBuild() {
  if (buildDepth_ <= 0) return;
  if (--buildDepth_ > 0) return;
  // The list is moved out first because awake steps may open a build group of their own, which
  // adds to pendingAwake_ while this loop runs.
  auto list = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (Component* c : list) awaken(c);
}

// Children are queued before their parent, and the flag check keeps an entity from being queued
// twice.
void Engine::markDying(Entity* e) {
  if (e->dying_) return;
  e->dying_ = true;
  for (auto& c : e->components_) c->dying_ = true;
  for (Entity* ch : e->children_) markDying(ch);
  dyingEntities_.push_back(e);
  listsDirty_ = true;
}

void Engine::destroy(Entity* e, float delay) {
  if (!e || !e->alive()) return;
  if (delay > 0) {
    // The call has no owning component and looks the entity up again when due, so an entity that
    // is gone by then is skipped. A delay of 2 requested at game time 10 falls due at 12.
    invokes_.push_back({nullptr, e->weak_from_this(), "", double(gameTime()) + delay,
                        invokeSeq_++, [this, ref = Ref<Entity>(e)] {
                          if (Entity* x = ref.get()) destroy(x);
                        }});
    return;
  }
  markDying(e);
}

void Engine::destroy(Component* c) {
  if (!c || !c->alive()) return;
  c->dying_ = true;
  dyingComponents_.push_back(c);
  listsDirty_ = true;
}

void Engine::keepAcrossScenes(Entity* e) {
  if (!e || !e->alive()) return;
  // A child is detached first, since destroying its former parent would otherwise take it along.
  if (e->parent_) e->setParent(nullptr, true);
  e->persistent_ = true;
}

void Engine::finishDestroy(Entity* e) {
  // Works on a copy of the children, as closing steps may change the hierarchy, and finishes them
  // before the parent's own components.
  for (Entity* ch : std::vector<Entity*>(e->children_)) finishDestroy(ch);
  for (std::size_t i = 0; i < e->components_.size(); ++i) destroyNow(e->components_[i].get());
}

// Clearing both flags makes a second call harmless, which happens when a component and then its
// entity are destroyed in the same frame. A component that never woke gets no onDestroy.
void Engine::destroyNow(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
  if (c->awoken_) c->onDestroy();
  c->awoken_ = false;
  cancelAllInvokes(c);
  stopAllTasks(c);
}

void Engine::flushDestroyed() {
  // Steps first (they may still look around), then unlink and free.
  while (!dyingEntities_.empty() || !dyingComponents_.empty()) {
    auto comps = std::move(dyingComponents_);
    dyingComponents_.clear();
    for (Component* c : comps) destroyNow(c);
    auto ents = std::move(dyingEntities_);
    dyingEntities_.clear();
    // Only the top of each dying tree starts here, because finishDestroy descends by itself: for A
    // with child B, both are queued but only A is called.
    for (Entity* e : ents)
      if (!e->parent_ || !e->parent_->dying_) finishDestroy(e);
    // The update, start and awake lists hold raw pointers, so dead components must leave them
    // before anything below is freed.
    compactLists();
    // Components destroyed on their own are released while their entities still exist, since the
    // unlinking goes through c->entity_.
    for (Component* c : comps) {
      auto& v = c->entity_->components_;
      v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
    }
    for (Entity* e : ents)
      if (e->parent_ && !e->parent_->dying_) {
        // Only a surviving parent needs its child list cleaned; a dying one goes away with its
        // list.
        auto& s = e->parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), e), s.end());
      }
    entities_.erase(std::remove_if(entities_.begin(), entities_.end(),
                                   [](auto& p) { return p->dying_; }),
                    entities_.end());
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [](RunningTask& t) {
                                if (!t.stopped) return false;
                                if (t.h) t.h.destroy();
                                return true;
                              }),
               tasks_.end());
}

void Engine::compactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  auto dead = [](Component* c) { return !c->alive(); };
  for (auto* v : {&updatables_, &fixedUpdatables_, &pendingStart_, &pendingAwake_})
    v->erase(std::remove_if(v->begin(), v->end(), dead), v->end());
}

Entity* Engine::find(std::string_view name) const {
  for (auto& e : entities_)
    if (e->alive() && e->activeInHierarchy_ && e->name_ == name) return e.get();
  return nullptr;
}

Entity* Engine::findIncludingInactive(std::string_view name) const {
  for (auto& e : entities_)
    if (e->alive() && e->name_ == name) return e.get();
  return nullptr;
}

std::vector<Entity*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Entity*> out;
  for (auto& e : entities_)
    if (e->alive() && e->activeInHierarchy_ && e->tag_ == tag) out.push_back(e.get());
  return out;
}

Entity* Engine::findWithTag(std::string_view tag) const {
  for (auto& e : entities_)
    if (e->alive() && e->activeInHierarchy_ && e->tag_ == tag) return e.get();
  return nullptr;
}

std::vector<Entity*> Engine::roots() const {
  std::vector<Entity*> out;
  for (auto& e : entities_)
    if (e->alive() && !e->parent_) out.push_back(e.get());
  return out;
}

std::size_t Engine::entityCount() const {
  return static_cast<std::size_t>(
      std::count_if(entities_.begin(), entities_.end(), [](auto& e) { return e->alive(); }));
}

// Disabled components are called too, but ones that have not woken are not. The entity is checked
// after each call because fn may destroy it, which ends the delivery.
void Engine::forEachComponent(Entity* e, const std::function<void(Component&)>& fn) {
  if (!e || !e->alive()) return;
  for (std::size_t i = 0; i < e->components_.size(); ++i) {
    Component* c = e->components_[i].get();
    if (c->alive() && c->awoken_) fn(*c);
    if (!e->alive()) return;
  }
}

}  // namespace brim
