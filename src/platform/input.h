// Input: the primary pointer (mouse button 0 or the first touch) and key presses.
//
// The window backend feeds events in; tests feed scripted events through the very same path, so a
// scripted stroke reaches the game exactly as a finger would. Events fed between two frames take
// effect in step 1 of the next frame: `pointerDown()` is true in the frame of a press, `pointerUp()`
// in the frame of a release, `pointerHeld()` while pressed. Positions are window pixels, origin at the
// top left, y downward.
//
// A frame may bring several pointer events (a quick flick: press, moves and release between two
// frames). The flags above sum the frame up; `pointerSteps()` keeps every press, move and release in
// the order they came, each with the pointer state right after it, for code that must follow the
// path (the drawing).
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"

namespace brim {

/// Key codes (the values match the window library's key symbols for these keys).
enum class Key : int {
  Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127,
  Left = 0x40000050, Right = 0x4000004F, Up = 0x40000052, Down = 0x40000051,
  F1 = 0x4000003A, F2 = 0x4000003B, F12 = 0x40000045,
};

/// One input event.
struct InputEvent {
  /// What happened (pointer events carry a position, KeyDown a key, Text the typed text).
  enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, Text } type = Type::PointerMove;
  Vec2 position{};   ///< window pixels, for pointer events
  int key = 0;       ///< key code, for KeyDown
  std::string text;  ///< typed UTF-8 text, for Text
};

/// One pointer event of a frame and the pointer state right after it.
struct PointerStep {
  Vec2 position{};    ///< window pixels
  bool down = false;  ///< this event pressed the pointer
  bool held = false;  ///< the pointer is held after this event
  bool up = false;    ///< this event released the pointer
};

/// The input subsystem.
class Input : public Subsystem {
 public:
  /// The pointer went down this frame.
  bool pointerDown() const { return down_; }
  /// The pointer is held.
  bool pointerHeld() const { return held_; }
  /// The pointer went up this frame.
  bool pointerUp() const { return up_; }
  /// The pointer's position in window pixels.
  Vec2 pointerPosition() const { return pos_; }
  /// The key went down this frame.
  bool keyDown(int key) const;
  /// The key went down this frame.
  bool keyDown(Key key) const { return keyDown(static_cast<int>(key)); }
  /// This frame's pointer events in order (empty when the pointer did nothing this frame).
  const std::vector<PointerStep>& pointerSteps() const { return steps_; }
  /// Text typed this frame (UTF-8).
  const std::string& typedText() const { return text_; }

  /// Queues an event for the next frame (backends and tests).
  void feed(InputEvent e) { queue_.push_back(std::move(e)); }
  /// Queues a pointer press at a window position.
  void pressPointer(Vec2 p) { feed(pointerEvent(InputEvent::Type::PointerDown, p)); }
  /// Queues a pointer move.
  void movePointer(Vec2 p) { feed(pointerEvent(InputEvent::Type::PointerMove, p)); }
  /// Queues a pointer release at a window position.
  void releasePointer(Vec2 p) { feed(pointerEvent(InputEvent::Type::PointerUp, p)); }
  /// Queues a key press.
  void pressKey(int key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    feed(std::move(e));
  }
  /// Queues typed text.
  void typeText(std::string t) {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = std::move(t);
    feed(std::move(e));
  }

  /// Applies the events fed since the last frame: the pointer state and this frame's keys and text.
  void pollEvents(Engine&) override;

 private:
  static InputEvent pointerEvent(InputEvent::Type t, Vec2 p) {
    InputEvent e;
    e.type = t;
    e.position = p;
    return e;
  }
  std::vector<InputEvent> queue_;
  std::vector<PointerStep> steps_;
  std::vector<int> keys_;
  std::string text_;
  Vec2 pos_{};
  bool down_ = false, held_ = false, up_ = false;
};

/// The current engine's input (added on first use).
Input& input();

}  // namespace brim
