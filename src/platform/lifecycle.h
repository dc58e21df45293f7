// The application's pause and resume: the game is sent to the background (the window is
// minimised or loses the focus) and comes back to the foreground.
//
// Backed by the window's events (window.cpp); headless runs and tests raise them with
// notifyPause. Listeners are called on the main thread, in the order they subscribed, with true
// when the application pauses and false when it resumes; a repeated state (focus lost while
// minimised) is not raised twice.
#pragma once

#include <functional>

namespace brim {
class Object;
}

namespace brim::lifecycle {

/// Calls `fn(paused)` on every pause and resume until `owner` is destroyed.
void onPause(Object* owner, std::function<void(bool paused)> fn);
/// Raises a pause (true) or a resume (false) when it changes the state.
void notifyPause(bool paused);
/// Whether the application is paused.
bool paused();

}  // namespace brim::lifecycle
