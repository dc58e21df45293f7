#include "platform/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"

namespace brim {

Engine* Engine::current_ = nullptr;

// ---------------------------------------------------------------------------------------------
// Clocks

namespace {
const Clocks kNoClocks{};
}

const Clocks& clocks() { return Engine::exists() ? Engine::current().clocks() : kNoClocks; }
float gameTime() {
  const Clocks& c = clocks();
  return static_cast<float>(c.inFixedStep ? c.fixedTime : c.gameTime);
}
float deltaTime() {
  const Clocks& c = clocks();
  return c.inFixedStep ? kFixedStep : c.deltaTime;
}
float realTime() { return static_cast<float>(clocks().realTime); }
float timeSinceSceneLoad() {
  const Clocks& c = clocks();
  return static_cast<float>((c.inFixedStep ? c.fixedTime : c.gameTime) - c.sceneLoadTime);
}
float timeScale() { return clocks().timeScale; }
void setTimeScale(float scale) {
  if (Engine::exists()) Engine::current().clocks().timeScale = std::max(0.0f, scale);
}
std::uint64_t frameCount() { return clocks().frameCount; }

// ---------------------------------------------------------------------------------------------
// Tasks: the awaiters that need the engine.

Task::promise_type::WaitAwaiter Task::promise_type::await_transform(NextFrame) {
  // Inside a frame the next frame is frameCount + 1; between frames it is the one about to run.
  const Clocks& c = clocks();
  return {this, {detail::Wait::Kind::NextFrame, 0, c.frameCount + (c.inFrame ? 1 : 0), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(EndOfFrame) {
  return {this, {detail::Wait::Kind::EndOfFrame, 0, frameCount(), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(Seconds s) {
  return {this, {detail::Wait::Kind::Until, double(gameTime()) + s.seconds, frameCount(), {}}};
}
Task::promise_type::WaitAwaiter Task::promise_type::await_transform(WaitUntil w) {
  return {this, {detail::Wait::Kind::Predicate, 0, frameCount(), std::move(w.predicate)}};
}
Task::promise_type::SubTaskAwaiter Task::promise_type::await_transform(Task&& sub) {
  return {this, Engine::current().startSubTask(owner, std::move(sub))};
}

// ---------------------------------------------------------------------------------------------
// Component

Engine& Component::engine() const { return entity_->engine(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (entity_) entity_->engine().enableChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return alive() && enabled_ && entity_ && entity_->alive() && entity_->activeInHierarchy();
}

void Component::invoke(std::string_view name, float seconds, std::function<void()> fn) {
  engine().invoke(this, name, seconds, std::move(fn));
}
void Component::cancelInvoke(std::string_view name) { engine().cancelInvoke(this, name); }
void Component::cancelAllInvokes() { engine().cancelAllInvokes(this); }
bool Component::isInvoking(std::string_view name) const { return engine().isInvoking(this, name); }
TaskHandle Component::startTask(Task task, std::string_view name) {
  return engine().startTask(this, std::move(task), name);
}
void Component::stopTask(std::string_view name) { engine().stopTask(this, name); }
void Component::stopAllTasks() { engine().stopAllTasks(this); }

// ---------------------------------------------------------------------------------------------
// Entity

Entity::~Entity() = default;

void Entity::attach(std::shared_ptr<Component> c, bool wantsUpdate, bool wantsFixed) {
  c->entity_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  engine_->componentAdded(raw, wantsUpdate, wantsFixed);
}

void Entity::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::refreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  engine_->entityActiveChanged(this);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(now);
}

int Entity::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

Entity* Entity::findChild(std::string_view name) const {
  for (Entity* c : children_)
    if (c->alive() && c->name_ == name) return c;
  return nullptr;
}

void Entity::setParent(Entity* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  for (Entity* p = parent; p; p = p->parent_)
    if (p == this) {
      log::error("setParent: an entity cannot become a child of its own descendant");
      return;
    }
  Vec3 wp = position(), we = euler(), ws = lossyScale();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    Vec3 pe = parent_ ? parent_->euler() : Vec3{};
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    Vec2 lp = parent_ ? parent_->worldMatrix().inverse().apply(wp.xy()) : wp.xy();
    float pz = parent_ ? parent_->position().z : 0;
    localPos_ = {lp.x, lp.y, wp.z - pz};
    localEuler_ = we - pe;
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  markDirty();
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::markDirty() {
  ++version_;
  if (dirty_) {
    // Descendants of a dirty entity are dirty already; only their versions need to move.
    for (Entity* c : children_) c->markDirty();
    return;
  }
  dirty_ = true;
  for (Entity* c : children_) c->markDirty();
}

void Entity::setLocalPosition(Vec3 p) {
  localPos_ = p;
  markDirty();
}
void Entity::setLocalEuler(Vec3 e) {
  localEuler_ = e;
  markDirty();
}
void Entity::setLocalScale(Vec3 s) {
  localScale_ = s;
  markDirty();
}

const Affine2& Entity::worldMatrix() const {
  if (dirty_) {
    // Rotation about x or y shows on screen as a shrink (or mirror) of the other axis.
    Vec2 s{localScale_.x * std::cos(localEuler_.y * kDegToRad),
           localScale_.y * std::cos(localEuler_.x * kDegToRad)};
    Affine2 local = Affine2::trs(localPos_.xy(), localEuler_.z, s);
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vec3 Entity::position() const {
  const Affine2& m = worldMatrix();
  float z = localPos_.z;
  for (const Entity* p = parent_; p; p = p->parent_) z += p->localPos_.z;
  return {m.tx, m.ty, z};
}

void Entity::setPosition(Vec3 p) {
  if (!parent_) {
    setLocalPosition(p);
    return;
  }
  Vec2 lp = parent_->worldMatrix().inverse().apply(p.xy());
  setLocalPosition({lp.x, lp.y, p.z - parent_->position().z});
}

Vec3 Entity::euler() const {
  Vec3 e = localEuler_;
  for (const Entity* p = parent_; p; p = p->parent_) e = e + p->localEuler_;
  return e;
}

void Entity::setEuler(Vec3 e) { setLocalEuler(parent_ ? e - parent_->euler() : e); }

void Entity::setRotation(float degrees) {
  Vec3 e = euler();
  e.z = degrees;
  setEuler(e);
}

Vec3 Entity::lossyScale() const {
  Vec3 s = localScale_;
  for (const Entity* p = parent_; p; p = p->parent_)
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

Vec2 Entity::right() const {
  float r = rotation() * kDegToRad;
  return {std::cos(r), std::sin(r)};
}

Vec2 Entity::up() const {
  float r = rotation() * kDegToRad;
  return {-std::sin(r), std::cos(r)};
}

void Entity::collectInChildren(const std::function<void(Component*)>& fn) const {
  for (auto& c : components_)
    if (c->alive()) fn(c.get());
  for (Entity* ch : children_)
    if (ch->alive()) ch->collectInChildren(fn);
}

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
  for (auto& s : subsystems_) s->shutdown(*this);
  subsystems_.clear();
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
  c->awoken_ = true;
  c->awake();
  pendingStart_.push_back(c);
  enableChanged(c);
}

void Engine::enableChanged(Component* c) {
  if (!c->awoken_) {
    if (buildDepth_ == 0) awaken(c);
    return;
  }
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
  auto list = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (Component* c : list) awaken(c);
}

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
  if (e->parent_) e->setParent(nullptr, true);
  e->persistent_ = true;
}

void Engine::finishDestroy(Entity* e) {
  for (Entity* ch : std::vector<Entity*>(e->children_)) finishDestroy(ch);
  for (std::size_t i = 0; i < e->components_.size(); ++i) destroyNow(e->components_[i].get());
}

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
    for (Entity* e : ents)
      if (!e->parent_ || !e->parent_->dying_) finishDestroy(e);
    compactLists();
    for (Component* c : comps) {
      auto& v = c->entity_->components_;
      v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
    }
    for (Entity* e : ents)
      if (e->parent_ && !e->parent_->dying_) {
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

void Engine::forEachComponent(Entity* e, const std::function<void(Component&)>& fn) {
  if (!e || !e->alive()) return;
  for (std::size_t i = 0; i < e->components_.size(); ++i) {
    Component* c = e->components_[i].get();
    if (c->alive() && c->awoken_) fn(*c);
    if (!e->alive()) return;
  }
}

// ---------------------------------------------------------------------------------------------
// Templates and scenes

void Engine::registerTemplate(std::string name, TemplateBuilder build) {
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
  if (it == templates_.end()) return instantiate(name);
  beginBuild();
  Entity* root = it->second(*this);
  if (root) root->setPosition(position);
  endBuild();
  return root;
}

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder build) {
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
  s.owned = owner != nullptr;
  if (owner) s.owner = owner->weak_from_this();
  s.fn = std::move(fn);
  sceneSubs_.push_back(std::move(s));
}

void Engine::applySceneLoad() {
  if (!pendingScene_) return;
  SceneEntry entry = std::move(*pendingScene_);
  pendingScene_.reset();
  for (auto& e : entities_)
    if (e->alive() && !e->parent_ && !e->persistent_) markDying(e.get());
  flushDestroyed();
  active_ = entry.info;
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
  auto subs = sceneSubs_;
  for (auto& s : subs) {
    if (s.owned) {
      auto o = s.owner.lock();
      if (!o || !o->alive()) continue;
    }
    s.fn(active_, LoadMode::Single);
  }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void Engine::invoke(Component* owner, std::string_view name, float seconds, std::function<void()> fn) {
  invokes_.push_back({owner, owner ? owner->weak_from_this() : std::weak_ptr<Object>{},
                      std::string(name), double(gameTime()) + std::max(0.0f, seconds), invokeSeq_++,
                      std::move(fn)});
}

void Engine::cancelInvoke(const Component* owner, std::string_view name) {
  for (auto& i : invokes_)
    if (i.owner == owner && i.name == name) i.cancelled = true;
}

void Engine::cancelAllInvokes(const Component* owner) {
  for (auto& i : invokes_)
    if (i.owner == owner) i.cancelled = true;
}

bool Engine::isInvoking(const Component* owner, std::string_view name) const {
  for (auto& i : invokes_)
    if (i.owner == owner && i.name == name && !i.cancelled) return true;
  return false;
}

void Engine::runInvokes() {
  double now = clocks_.gameTime;
  std::vector<std::pair<double, unsigned long long>> due;
  for (auto& i : invokes_)
    if (!i.cancelled && i.due <= now) due.push_back({i.due, i.seq});
  std::sort(due.begin(), due.end());
  for (auto& [t, seq] : due) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [s = seq](auto& i) { return i.seq == s; });
    if (it == invokes_.end() || it->cancelled) continue;
    auto o = it->ownerRef.lock();
    it->cancelled = true;
    if (!o || !o->alive()) continue;
    auto fn = std::move(it->fn);
    fn();  // may add or cancel delayed calls
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& i) { return i.cancelled; }),
                 invokes_.end());
}

// ---------------------------------------------------------------------------------------------
// Tasks

TaskHandle Engine::startTask(Component* owner, Task task, std::string_view name) {
  Task::Handle h = task.release();
  if (!h) return {};
  return TaskHandle(launchTask(owner, h, name));
}

std::shared_ptr<detail::TaskState> Engine::startSubTask(Component* owner, Task task) {
  Task::Handle h = task.valid() ? task.release() : Task::Handle{};
  if (!h) {
    auto s = std::make_shared<detail::TaskState>();
    s->done = true;
    return s;
  }
  return launchTask(owner, h, "");
}

// Registers a task with its owner and runs it up to its first wait. The task's entry is found
// again by index: what it runs may start more tasks and move the list.
std::shared_ptr<detail::TaskState> Engine::launchTask(Component* owner, Task::Handle h, std::string_view name) {
  h.promise().owner = owner;
  auto state = h.promise().state;
  tasks_.push_back({owner, owner ? owner->weak_from_this() : std::weak_ptr<Object>{},
                    std::string(name), h});
  std::size_t index = tasks_.size() - 1;
  state->started = true;
  h.resume();
  if (h.done()) {
    state->done = true;
    tasks_[index].stopped = true;
  }
  return state;
}

void Engine::stopTask(const Component* owner, std::string_view name) {
  for (auto& t : tasks_)
    if (t.owner == owner && t.name == name && !t.stopped) {
      t.stopped = true;
      t.h.promise().state->done = true;
    }
}

void Engine::stopAllTasks(const Component* owner) {
  for (auto& t : tasks_)
    if (t.owner == owner && !t.stopped) {
      t.stopped = true;
      t.h.promise().state->done = true;
    }
}

bool Engine::resumeOne(RunningTask& t) {
  Task::Handle h = t.h;
  h.resume();  // may append to tasks_, so `t` must not be used afterwards
  if (h.done()) {
    h.promise().state->done = true;
    return true;
  }
  return false;
}

void Engine::resumeTasks(bool endOfFrame) {
  std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RunningTask& t = tasks_[i];
    if (t.stopped) continue;
    auto o = t.ownerRef.lock();
    if (t.owner && (!o || !o->alive())) {
      t.stopped = true;
      t.h.promise().state->done = true;
      continue;
    }
    detail::Wait& w = t.h.promise().wait;
    bool ready = false;
    using K = detail::Wait::Kind;
    if (endOfFrame) {
      ready = w.kind == K::EndOfFrame;
    } else {
      switch (w.kind) {
        case K::None: ready = true; break;
        case K::NextFrame: ready = clocks_.frameCount >= w.frame; break;
        case K::EndOfFrame: ready = false; break;
        case K::Until: ready = clocks_.gameTime >= w.until - 1e-9; break;
        case K::Predicate: ready = !w.predicate || w.predicate(); break;
      }
    }
    if (!ready) continue;
    w = {};
    if (resumeOne(tasks_[i])) tasks_[i].stopped = true;
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [](RunningTask& t) {
                                if (!t.stopped) return false;
                                t.h.destroy();
                                return true;
                              }),
               tasks_.end());
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::post(std::function<void()> fn) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void Engine::drainPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postMutex_);
    work.swap(posted_);
  }
  for (auto& fn : work) fn();
}

void Engine::runStarts() {
  if (pendingStart_.empty()) return;
  std::vector<Component*> waiting;
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c->alive() || c->started_) continue;
    if (!c->isActiveAndEnabled()) {
      waiting.push_back(c);
      continue;
    }
    c->started_ = true;
    c->start();
  }
  pendingStart_ = std::move(waiting);
}

void Engine::runFixedStep() {
  clocks_.inFixedStep = true;
  clocks_.fixedTime += kFixedStep;
  std::size_t n = fixedUpdatables_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = fixedUpdatables_[i];
    if (c->started_ && c->enabled_ && c->alive() && c->entity_->activeInHierarchy_) c->fixedUpdate();
  }
  for (auto& s : subsystems_) s->fixedStep(*this, kFixedStep);
  clocks_.inFixedStep = false;
}

void Engine::runUpdates() {
  std::size_t n = updatables_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updatables_[i];
    if (c->started_ && c->enabled_ && c->alive() && c->entity_->activeInHierarchy_) c->update();
  }
}

void Engine::frame(float realSeconds) {
  realSeconds = std::max(0.0f, realSeconds);
  Clocks& c = clocks_;
  float scaled = std::min(realSeconds * c.timeScale, maxFixedSteps * kFixedStep);
  c.unscaledDeltaTime = realSeconds;
  c.realTime += realSeconds;
  c.deltaTime = scaled;
  c.gameTime += scaled;
  c.inFrame = true;
  accumulator_ += scaled;

  // 1. events and work handed over by other threads
  for (auto& s : subsystems_) s->pollEvents(*this);
  drainPosted();

  // 2. start steps, then the physics steps the accumulator holds
  runStarts();
  int steps = 0;
  while (accumulator_ + 1e-9 >= kFixedStep && steps < maxFixedSteps) {
    runFixedStep();
    accumulator_ -= kFixedStep;
    ++steps;
    runStarts();
  }
  if (steps == maxFixedSteps && accumulator_ >= kFixedStep) accumulator_ = 0;

  // 3. frame steps
  runUpdates();

  // 4. delayed calls and tasks
  runInvokes();
  resumeTasks(false);

  // 5. rendering and visibility
  if (renderingEnabled)
    for (auto& s : subsystems_) s->render(*this);
  for (auto& s : subsystems_) s->afterRender(*this);

  // 6. end of frame
  resumeTasks(true);
  flushDestroyed();
  compactLists();
  applySceneLoad();
  ++c.frameCount;
  c.inFrame = false;
}

}  // namespace brim
