// Calls from the rewards into features above them that the app connects (the cross-promotion).
// Each hook is empty until its feature sets it; the rewards work the same without it.
#pragma once

#include <functional>

namespace brim::rewards_hooks {

/// The daily-check controller's start, with a "Panel" in the scene: start the promotion display.
inline std::function<void()> startPromotion;

}  // namespace brim::rewards_hooks
