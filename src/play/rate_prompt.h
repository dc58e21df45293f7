// The rate prompt's texts and the level-start milestone rule that decides when it opens: once at
// level 10, and at every 80th level while "RateUsOneTime" has not yet passed the milestone's count.
// GameManager runs the rule and shows the prompt; PopupView (online/) shows the same prompt.
#pragma once

#include <string>

#include "platform/rate.h"

namespace brim {

/// The prompt's title.
inline constexpr const char* kRateTitle = "Like this game?";
/// The prompt's question.
inline constexpr const char* kRateMessage = "Please rate to support future updates!";
/// The rate button's label.
inline constexpr const char* kRateButtonLabel = "Rate app";
/// The remind button's label.
inline constexpr const char* kRemindButtonLabel = "Later";
/// The decline button's label.
inline constexpr const char* kDeclineButtonLabel = "No, thanks";
/// The level of the first prompt.
inline constexpr int kFirstRateLevel = 10;
/// Every this many levels the prompt may open again.
inline constexpr int kRateLevelStep = 80;

/// The log lines of the three answers.
inline constexpr const char* kDeclinedLog = "Declined Button pressed";
inline constexpr const char* kRemindLog = "Remind Button pressed";  ///< the remind answer
inline constexpr const char* kRatedLog = "Rate Button pressed";     ///< the rate answer

/// The prompt description for a store page address.
RatePrompt ratePrompt(const std::string& storeLink);

/// What the milestone rule does at the start of level `level` with "RateUsOneTime" = `shown`.
struct RateMilestone {
  bool open = false;    ///< open the prompt (and store shown + 1)
  bool review = false;  ///< then ask for the in-app review (level 10 only)
};
/// The milestone rule.
RateMilestone rateMilestone(int level, int shown);

/// Writes the log line of an answer (RATED, REMIND, DECLINED); false for any other state.
bool logRateAnswer(MessageState state);

}  // namespace brim
