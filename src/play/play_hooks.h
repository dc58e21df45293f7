// Calls from level play into features that are wired in by other parts of the game (the hint
// button, the free-spin button, the progress upload, analytics, the interstitial cadence). Each
// hook is empty until the feature that owns it connects it; level play works the same without them.
#pragma once

#include <functional>
#include <string>

namespace brim::play_hooks {

/// Physics start: make the hint button non-interactive.
inline std::function<void()> hintButtonOff;
/// Level complete panel shown: activate the free-spin button.
inline std::function<void()> showFreeSpin;
/// Level complete: whether the player is logged in with the social network.
inline std::function<bool()> socialLoggedIn;
/// Level complete, logged in: start the progress upload.
inline std::function<void()> uploadProgress;
/// Level complete: the analytics progression event (version text, level text, score).
inline std::function<void(const std::string& version, const std::string& level, int score)> levelCompleted;
/// Level start, from the glass's outer sensor: the interstitial cadence.
inline std::function<void()> levelStartCadence;

/// Calls a hook when it is connected.
template <class F, class... A>
void call(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

}  // namespace brim::play_hooks
