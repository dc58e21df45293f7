#include "platform/input.h"

#include <algorithm>

namespace brim {

bool Input::keyDown(int key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void Input::pollEvents(Engine&) {
  down_ = up_ = false;
  keys_.clear();
  text_.clear();
  for (auto& e : queue_) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        pos_ = e.position;
        if (!held_) down_ = true;
        held_ = true;
        break;
      case InputEvent::Type::PointerMove: pos_ = e.position; break;
      case InputEvent::Type::PointerUp:
        pos_ = e.position;
        if (held_) up_ = true;
        held_ = false;
        break;
      case InputEvent::Type::KeyDown: keys_.push_back(e.key); break;
      case InputEvent::Type::Text: text_ += e.text; break;
    }
  }
  queue_.clear();
}

Input& input() {
  Engine& e = engine();
  if (auto* i = e.subsystem<Input>()) return *i;
  return *e.addSubsystem(std::make_unique<Input>());
}

}  // namespace brim
