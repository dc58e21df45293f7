// What the two download managers of the cross-promotion share: one shared instance made on first
// use on an entity of its own that survives scene changes (a second one discards itself), and a
// transfer that is stopped when the task waiting for it is dropped.
#pragma once

#include "platform/engine.h"
#include "platform/http.h"

namespace brim::downloads {

/// The shared manager in `slot`, made on first use on a new entity `name` kept across scenes.
template <class T>
T* shared(T*& slot, const char* name) {
  if (slot && slot->alive()) return slot;
  Engine& e = Engine::current();
  Entity* holder = e.create(name);
  slot = holder->add<T>();
  e.keepAcrossScenes(holder);
  return slot;
}

/// A manager's start step: the first one becomes the shared one and survives scene changes, a
/// later one destroys its own entity.
template <class T>
void keepFirst(T*& slot, T* self) {
  if (!slot || !slot->alive()) slot = self;
  if (slot != self) {
    self->engine().destroy(&self->entity());
    return;
  }
  self->engine().keepAcrossScenes(&self->entity());
}

/// Stops a transfer that is still running when the task holding it is dropped early.
struct AbortOnDrop {
  HttpRequest& req;  ///< the transfer
  ~AbortOnDrop() {
    if (!req.done()) req.abort();
  }
};

}  // namespace brim::downloads
