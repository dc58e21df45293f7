// Calls from the menus into features that other parts of the game connect later (analytics, the
// prize wheel, the rewarded video of the ad facade).
// Each hook is empty until its feature sets it; the menus work the same without it.
#pragma once

#include <functional>
#include <string>

#include "platform/log.h"

namespace brim::progress_hooks {

/// A level button started a level: the analytics level-start event (version text, level text).
inline std::function<void(const std::string& version, const std::string& level)> levelStarted;

/// The free-spin button of the main menu: open the prize wheel panel (free or for a video).
inline std::function<void()> openPrizeWheel;

/// Log line of a rewarded-video request while no ad facade is connected.
inline constexpr const char* kNoRewardedVideoLog = "Ads: no rewarded video is available; nothing is granted";

/// A rewarded video: `onWatched` runs only once the player has earned the reward.
inline std::function<void(std::function<void()> onWatched)> showRewardedVideo;

/// Asks for a rewarded video; without a connected facade it logs kNoRewardedVideoLog and grants nothing.
inline void requestRewardedVideo(std::function<void()> onWatched) {
  if (showRewardedVideo) {
    showRewardedVideo(std::move(onWatched));
    return;
  }
  log::info(kNoRewardedVideoLog);
}

/// The prize wheel's spin (the wheel of the open wheel panel draws its result and turns).
inline std::function<void()> spinWheel;

}  // namespace brim::progress_hooks
