// Calls from the menus into features that other parts of the game connect later (analytics, the
// prize wheel).
// Each hook is empty until its feature sets it; the menus work the same without it.
#pragma once

#include <functional>
#include <string>

namespace brim::progress_hooks {

/// A level button started a level: the analytics level-start event (version text, level text).
inline std::function<void(const std::string& version, const std::string& level)> levelStarted;

/// The free-spin button's video was watched: open the prize wheel.
inline std::function<void()> openPrizeWheel;

}  // namespace brim::progress_hooks
