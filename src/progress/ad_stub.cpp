/*
 * Moves the caller's reward callback on to the connected provider, or logs and drops it.
 */
#include "progress/ad_stub.h"

#include "platform/log.h"

namespace brim::ad_stub {

void requestRewardedVideo(std::function<void()> onWatched) {
  if (rewardedVideoProvider) {
    rewardedVideoProvider(std::move(onWatched));
    return;
  }
  log::info(kNoRewardedVideoLog);
}

}  // namespace brim::ad_stub
