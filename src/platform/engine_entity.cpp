// Components' conveniences and the entity tree: parents, activation, transforms.
#include "platform/engine.h"

#include <algorithm>

#include "platform/log.h"

namespace brim {

// ---------------------------------------------------------------------------------------------
// Component

Engine& Component::engine() const { return entity_->engine(); }

// Returning early on an unchanged value means enableChanged() hears real changes only. A component
// not yet attached has no entity, so for it the flag is just stored.
void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (entity_) entity_->engine().enableChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return alive() && enabled_ && entity_ && entity_->alive() && entity_->activeInHierarchy();
}

// Passes this component as the owner, which lets runInvokes() drop the call if the component is no
// longer alive when the call falls due.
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

// The raw pointer is taken first because the move into components_ empties c. The back pointer and
// the list entry are both set before componentAdded(), so the engine sees a component that already
// knows its entity.
void Entity::attach(std::shared_ptr<Component> c, bool wantsUpdate, bool wantsFixed) {
  c->entity_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  engine_->componentAdded(raw, wantsUpdate, wantsFixed);
}

// Changes only this entity's own flag; refreshActive() combines it with the parent's state.
// Switching on a child of an inactive parent sets activeSelf_ but leaves activeInHierarchy_ false,
// and no change is reported.
void Entity::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::refreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  // Children depend on their parent only through activeInHierarchy_, so when it has not changed
  // nothing below can change either and the walk stops here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  engine_->entityActiveChanged(this);
  // The size is read again on each pass, so a child appended while the change is being reported is
  // visited too.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(now);
}

int Entity::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Looks at direct children only and returns the first living match, so a dead child of the same
// name does not hide a living one.
Entity* Entity::findChild(std::string_view name) const {
  for (Entity* c : children_)
    if (c->alive() && c->name_ == name) return c;
  return nullptr;
}

void Entity::setParent(Entity* parent, bool keepWorld) {
  if (parent == parent_ || parent == this) return;
  // Walks up from the new parent. If this entity is found there, linking them would close a loop,
  // and walks along parent_ such as the one in position() would never end.
  for (Entity* p = parent; p; p = p->parent_)
    if (p == this) {
      log::error("setParent: an entity cannot become a child of its own descendant");
      return;
    }
  // The world pose must be read before parent_ changes, since all three getters work through the
  // current chain of parents.
  Vec3 wp = position(), we = euler(), ws = lossyScale();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Turns the saved world pose into local values under the new parent. Without keepWorld the local
  // values stay as they are and the entity moves with its new parent.
  if (keepWorld) {
    Vec3 pe = parent_ ? parent_->euler() : Vec3{};
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    Vec2 lp = parent_ ? parent_->worldMatrix().inverse().apply(wp.xy()) : wp.xy();
    float pz = parent_ ? parent_->position().z : 0;
    // Depth is a plain sum along the parents, so it is undone by subtraction: world z 5 under a
    // parent at z 2 gives local z 3.
    localPos_ = {lp.x, lp.y, wp.z - pz};
    localEuler_ = we - pe;
    // A parent scale of almost zero cannot be divided out, so the world value is kept as the local
    // one. World 6 under parent 2 gives 3, while under parent 0 it stays 6.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  // Needed even when the local values did not change, because the cached world matrix was built
  // from the old parent.
  markDirty();
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::markDirty() {
  // The version rises on each call, also when the matrix is already dirty, so two changes without
  // a matrix read between them still count as two.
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

// Rebuilds the cached matrix only when it is dirty. A y angle of 60 degrees halves the width, as
// its cosine is 0.5, and 180 degrees mirrors it.
const Affine2& Entity::worldMatrix() const {
  if (dirty_) {
    // Rotation about x or y shows on screen as a shrink (or mirror) of the other axis.
    Vec2 s{localScale_.x * std::cos(localEuler_.y * kDegToRad),
           localScale_.y * std::cos(localEuler_.x * kDegToRad)};
    Affine2 local = Affine2::trs(localPos_.xy(), localEuler_.z, s);
    // Asking the parent first cleans the whole chain above. A clean entity therefore never sits
    // below a dirty one, which is what lets markDirty() treat descendants of a dirty entity as
    // dirty.
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

// x and y come from the matrix, but z is not part of it: it is the sum of the local z values up
// the chain, untouched by any parent's scale or rotation.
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

// Adds the angles axis by axis instead of composing rotations, so setEuler() and setParent() can
// undo it by subtraction. The sum is not wrapped: 350 under a parent at 20 gives 370.
Vec3 Entity::euler() const {
  Vec3 e = localEuler_;
  for (const Entity* p = parent_; p; p = p->parent_) e = e + p->localEuler_;
  return e;
}

void Entity::setEuler(Vec3 e) { setLocalEuler(parent_ ? e - parent_->euler() : e); }

// Replaces only the world z angle; the world x and y angles are read and written back unchanged.
void Entity::setRotation(float degrees) {
  Vec3 e = euler();
  e.z = degrees;
  setEuler(e);
}

// Multiplies the local scales axis by axis and ignores rotation between the levels. setParent()
// relies on this when it divides by the parent's scale.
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

// This is right() turned a quarter turn counter-clockwise: at 0 degrees it is (0, 1), at 90
// degrees (-1, 0).
Vec2 Entity::up() const {
  float r = rotation() * kDegToRad;
  return {-std::sin(r), std::cos(r)};
}

// Goes depth first, this entity's components before its children's. Disabled components and
// inactive entities are included, while a dead child is skipped with everything below it. The
// callback must not add components or children to the entities being walked, as that can
// invalidate the loops' iterators.
void Entity::collectInChildren(const std::function<void(Component*)>& fn) const {
  for (auto& c : components_)
    if (c->alive()) fn(c.get());
  for (Entity* ch : children_)
    if (ch->alive()) ch->collectInChildren(fn);
}

}  // namespace brim
