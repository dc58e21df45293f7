/*
 * Holds one process-wide pause flag and a subscriber list; a change of the flag drops expired
 * owners, then calls those still alive.
 */
#include "platform/lifecycle.h"

#include <memory>
#include <vector>

#include "platform/scene.h"

namespace brim::lifecycle {
namespace {

struct Listener {
  std::weak_ptr<Object> owner;
  std::function<void(bool)> fn;
};

std::vector<Listener>& listeners() {
  static std::vector<Listener> l;
  return l;
}

bool isPaused = false;

}  // namespace

void onPause(Object* owner, std::function<void(bool paused)> fn) {
  if (!owner || !fn) return;
  listeners().push_back({owner->weak_from_this(), std::move(fn)});
}

void notifyPause(bool paused) {
  if (paused == isPaused) return;
  // Stored before the calls, so a listener that asks paused() sees the new state.
  isPaused = paused;
  auto& all = listeners();
  std::erase_if(all, [](const Listener& l) { return l.owner.expired(); });
  // A listener may subscribe another one: walk a copy.
  std::vector<Listener> now = all;
  for (Listener& l : now) {
    auto o = l.owner.lock();
    // An earlier listener may have destroyed this owner; the lock holds it through its own call.
    if (o && o->alive()) l.fn(paused);
  }
}

bool paused() { return isPaused; }

}  // namespace brim::lifecycle
