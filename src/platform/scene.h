// Entities, components and scenes: the object model every game component lives in.
//
// An entity has a name, a tag, an active flag, a parent and children, a transform (local position,
// rotation angles in degrees about x, y and z, local scale; world values through the parents) and
// components. Components have these steps, which the engine calls in this order:
//   awake      creation step, once, when the component is added (for a template or a scene being
//              built: after the whole tree exists)
//   onEnable   each time it becomes enabled on an active entity (right after awake the first time)
//   start      once, before its first frame or physics step
//   fixedUpdate once per physics step (0.02 s of game time)
//   update     once per frame
//   onDisable  each time it stops being enabled or active
//   onDestroy  once, when its entity or the component is destroyed (at the end of the frame)
// Reports reach every component of the entity concerned: onSensorEnter, onContactBegin (after the
// physics step) and onLeftView (after rendering).
//
// Structural changes during a walk are safe: created objects join the next frame, destruction is
// deferred to the end of the frame (a destroyed object is skipped at once), and a scene load
// replaces the scene at the very end of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/geom.h"
#include "platform/task.h"

namespace brim {

class Engine;
class Entity;
class Component;
class Collider;

/// Base of entities and components: identity and liveness.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  /// False once destruction was requested (the object is skipped from then on).
  bool alive() const { return !dying_; }

 private:
  friend class Engine;
  friend class Entity;
  bool dying_ = false;
};

/// A weak reference to an entity or component: empty once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  /// A reference to `t` (empty for nullptr).
  Ref(T* t) {  // NOLINT: implicit on purpose, like a pointer
    if (t) p_ = std::static_pointer_cast<T>(t->shared_from_this());
  }
  /// The object, or nullptr when it is gone or being destroyed.
  T* get() const {
    T* t = p_.lock().get();
    return t && t->alive() ? t : nullptr;
  }
  /// The object (nullptr when gone).
  T* operator->() const { return get(); }
  /// Whether the object is still there.
  explicit operator bool() const { return get() != nullptr; }
  /// Forgets the object.
  void reset() { p_.reset(); }

 private:
  std::weak_ptr<T> p_;
};

/// A behaviour attached to an entity. Override the steps you need.
class Component : public Object {
 public:
  ~Component() override = default;

  /// The entity this component is attached to.
  Entity& entity() const { return *entity_; }
  /// The engine that runs it.
  Engine& engine() const;
  /// Whether the component itself is enabled.
  bool enabled() const { return enabled_; }
  /// Enables or disables the component (onEnable / onDisable follow when the entity is active).
  void setEnabled(bool on);
  /// Enabled, on an active entity, and alive.
  bool isActiveAndEnabled() const;

  // Lifecycle steps.
  /// Creation step.
  virtual void awake() {}
  /// The component became enabled on an active entity.
  virtual void onEnable() {}
  /// Once, before the first frame step.
  virtual void start() {}
  /// Once per frame.
  virtual void update() {}
  /// Once per physics step.
  virtual void fixedUpdate() {}
  /// The component stopped being enabled or active.
  virtual void onDisable() {}
  /// The component is being destroyed.
  virtual void onDestroy() {}
  /// A collider of another entity entered a sensor of this entity, or this entity's collider
  /// entered another entity's sensor. `other` is the other entity's collider.
  virtual void onSensorEnter(Collider& other) { (void)other; }
  /// A solid collider of this entity began touching `other`.
  virtual void onContactBegin(Collider& other) { (void)other; }
  /// The entity's renderers stopped being visible to every camera.
  virtual void onLeftView() {}

  // Delayed calls and tasks (game time).
  /// Calls `fn` after `seconds` of game time, under `name`.
  void invoke(std::string_view name, float seconds, std::function<void()> fn);
  /// Cancels every pending delayed call of this component with this name.
  void cancelInvoke(std::string_view name);
  /// Cancels every pending delayed call of this component.
  void cancelAllInvokes();
  /// Whether a delayed call with this name is pending.
  bool isInvoking(std::string_view name) const;
  /// Starts a task owned by this component; it runs at once up to its first wait.
  TaskHandle startTask(Task task, std::string_view name = {});
  /// Stops every running task of this component started under this name.
  void stopTask(std::string_view name);
  /// Stops every running task of this component.
  void stopAllTasks();

 private:
  friend class Engine;
  friend class Entity;
  Entity* entity_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
  bool wantsUpdate_ = false;
  bool wantsFixedUpdate_ = false;
};

/// A node of the scene graph.
class Entity final : public Object {
 public:
  /// Made by Engine::create; not meant to be called directly.
  explicit Entity(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}
  ~Entity() override;

  /// The engine this entity lives in.
  Engine& engine() const { return *engine_; }
  /// The entity's name (lookups by name use it).
  const std::string& name() const { return name_; }
  /// Renames the entity.
  void setName(std::string name) { name_ = std::move(name); }
  /// The entity's tag ("Untagged" by default).
  const std::string& tag() const { return tag_; }
  /// Sets the tag.
  void setTag(std::string tag) { tag_ = std::move(tag); }
  /// Whether the tag equals `t`.
  bool compareTag(std::string_view t) const { return tag_ == t; }

  /// The entity's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every parent active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates the entity (components get onEnable / onDisable).
  void setActive(bool on);

  /// The parent, or nullptr at the root.
  Entity* parent() const { return parent_; }
  /// Moves the entity under `parent` (nullptr: the root), keeping its world placement by default.
  void setParent(Entity* parent, bool keepWorld = true);
  /// Number of children.
  std::size_t childCount() const { return children_.size(); }
  /// Child by index (nullptr when out of range).
  Entity* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// All children, in order.
  const std::vector<Entity*>& children() const { return children_; }
  /// Index among the parent's children (or among the roots: 0).
  int siblingIndex() const;
  /// The first direct child with this name.
  Entity* findChild(std::string_view name) const;

  // Components.
  /// Adds a component; its creation and enable steps run at once (or when the template or scene
  /// under construction is complete).
  template <class T, class... Args>
  T* add(Args&&... args);
  /// The first component of type T, or nullptr.
  template <class T>
  T* get() const;
  /// Every component of type T.
  template <class T>
  std::vector<T*> getAll() const;
  /// The first component of type T on this entity or its descendants (active or not).
  template <class T>
  T* getInChildren() const;
  /// Every component of type T on this entity and its descendants.
  template <class T>
  std::vector<T*> getAllInChildren() const;
  /// The first component of type T on this entity or its parents.
  template <class T>
  T* getInParent() const;
  /// All components in the order they were added.
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Transform.
  /// Position relative to the parent.
  Vec3 localPosition() const { return localPos_; }
  /// Sets the position relative to the parent.
  void setLocalPosition(Vec3 p);
  /// Rotation angles relative to the parent, degrees about x, y, z.
  Vec3 localEuler() const { return localEuler_; }
  /// Sets the rotation angles relative to the parent.
  void setLocalEuler(Vec3 e);
  /// Scale factors relative to the parent.
  Vec3 localScale() const { return localScale_; }
  /// Sets the scale factors relative to the parent.
  void setLocalScale(Vec3 s);
  /// World position.
  Vec3 position() const;
  /// Sets the world position.
  void setPosition(Vec3 p);
  /// World rotation angles: the sums of the angles through the parents.
  Vec3 euler() const;
  /// Sets the world rotation angles.
  void setEuler(Vec3 e);
  /// World rotation about the screen axis (z), degrees.
  float rotation() const { return euler().z; }
  /// Sets the world rotation about the screen axis, keeping x and y angles.
  void setRotation(float degrees);
  /// World scale factors (products through the parents).
  Vec3 lossyScale() const;
  /// World direction of the local x axis (unit length; scale and mirroring ignored).
  Vec2 right() const;
  /// World direction of the local y axis.
  Vec2 up() const;
  /// Local-to-world 2D transform (rotation about x and y folds into the scale as a projection).
  const Affine2& worldMatrix() const;
  /// A local point in world coordinates.
  Vec2 transformPoint(Vec2 local) const { return worldMatrix().apply(local); }
  /// A world point in local coordinates.
  Vec2 inverseTransformPoint(Vec2 world) const { return worldMatrix().inverse().apply(world); }
  /// Counts every change of this entity's world placement (lets caches notice a move).
  unsigned long long transformVersion() const { return version_; }

 private:
  friend class Engine;
  friend class Component;
  void attach(std::shared_ptr<Component> c, bool wantsUpdate, bool wantsFixed);
  void markDirty();
  void refreshActive(bool parentActive);
  void collectInChildren(const std::function<void(Component*)>& fn) const;

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  Entity* parent_ = nullptr;
  std::vector<Entity*> children_;
  std::vector<std::shared_ptr<Component>> components_;

  Vec3 localPos_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  mutable Affine2 world_{};
  mutable bool dirty_ = true;
  unsigned long long version_ = 0;
};

template <class T, class... Args>
T* Entity::add(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "add<T>: T must be a Component");
  auto c = std::make_shared<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  // A component wants a step only if it overrides it: the engine's walks skip the rest.
  constexpr bool wantsUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
  constexpr bool wantsFixed = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
  attach(std::move(c), wantsUpdate, wantsFixed);
  return raw;
}

template <class T>
T* Entity::get() const {
  for (auto& c : components_)
    if (c->alive())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Entity::getAll() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (c->alive())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* Entity::getInChildren() const {
  if (auto* t = get<T>()) return t;
  for (Entity* ch : children_)
    if (ch->alive())
      if (auto* t = ch->getInChildren<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Entity::getAllInChildren() const {
  std::vector<T*> out;
  collectInChildren([&](Component* c) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  });
  return out;
}

template <class T>
T* Entity::getInParent() const {
  for (const Entity* e = this; e; e = e->parent_)
    if (auto* t = e->get<T>()) return t;
  return nullptr;
}

}  // namespace brim
