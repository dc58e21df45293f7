/*
 * Turns queued input events into the state of one poll. pollEvents clears the previous edges,
 * keys, text and steps, replays the queue in order and empties it, while pointer position and held
 * state carry over. A press and release within one poll set both edge flags, and the steps keep
 * their order.
 */
#include "platform/input.h"

#include <algorithm>

namespace brim {

bool Input::keyDown(int key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void Input::pollEvents(Engine&) {
  down_ = up_ = false;
  keys_.clear();
  text_.clear();
  steps_.clear();
  for (auto& e : queue_) {
    switch (e.type) {
      case InputEvent::Type::PointerDown: {
        pos_ = e.position;
        // A second down while already held is recorded as a step but not as a new press.
        const bool pressed = !held_;
        if (pressed) down_ = true;
        held_ = true;
        steps_.push_back({.position = pos_, .down = pressed, .held = true});
        break;
      }
      case InputEvent::Type::PointerMove:
        pos_ = e.position;
        steps_.push_back({.position = pos_, .held = held_});
        break;
      case InputEvent::Type::PointerUp: {
        pos_ = e.position;
        const bool released = held_;
        if (released) up_ = true;
        held_ = false;
        steps_.push_back({.position = pos_, .held = false, .up = released});
        break;
      }
      case InputEvent::Type::KeyDown: keys_.push_back(e.key); break;
      case InputEvent::Type::Text: text_ += e.text; break;
    }
  }
  queue_.clear();
}

Input& input() {
  Engine& e = engine();
  // The first call registers the subsystem with the engine; later calls find it there.
  if (auto* i = e.subsystem<Input>()) return *i;
  return *e.addSubsystem(std::make_unique<Input>());
}

}  // namespace brim
