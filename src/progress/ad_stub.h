// The rewarded video as the level screen and the menus ask for it, until the ad facade exists.
//
// Callers (the hint command, the free-spin button) go through `requestRewardedVideo`. While no
// provider is connected there is no video to show: the request writes `kNoRewardedVideoLog` and
// grants nothing (`onWatched` never runs). The ad facade connects itself by setting
// `rewardedVideoProvider`, and from then on every request goes to it unchanged.
#pragma once

#include <functional>

namespace brim::ad_stub {

/// Log line of a request while no rewarded video can be shown.
inline constexpr const char* kNoRewardedVideoLog =
    "Ads: no rewarded video is available; nothing is granted";

/// Shows a rewarded video and calls `onWatched` once the reward is earned (empty: none connected).
inline std::function<void(std::function<void()> onWatched)> rewardedVideoProvider;

/// Asks for a rewarded video; `onWatched` runs only when the reward was earned.
void requestRewardedVideo(std::function<void()> onWatched);

}  // namespace brim::ad_stub
