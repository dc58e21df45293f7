#include "play/rate_prompt.h"

#include "platform/log.h"

namespace brim {

RatePrompt ratePrompt(const std::string& storeLink) {
  return RatePrompt{.title = kRateTitle,
                    .message = kRateMessage,
                    .rateLabel = kRateButtonLabel,
                    .remindLabel = kRemindButtonLabel,
                    .declineLabel = kDeclineButtonLabel,
                    .link = storeLink};
}

RateMilestone rateMilestone(int level, int shown) {
  if (level == kFirstRateLevel && shown == 0) return {.open = true, .review = true};
  // A player whose count lags behind (level 10 never started here) sees it on consecutive starts
  // of the milestone level until the count passes level / 80.
  if (level >= 1 && level % kRateLevelStep == 0 && shown <= level / kRateLevelStep) return {.open = true};
  return {};
}

bool logRateAnswer(MessageState state) {
  switch (state) {
    case MessageState::DECLINED:
      log::info(kDeclinedLog);
      return true;
    case MessageState::REMIND:
      log::info(kRemindLog);
      return true;
    case MessageState::RATED:
      log::info(kRatedLog);
      return true;
    default:
      return false;
  }
}

}  // namespace brim
