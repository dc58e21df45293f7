// The daily first-open check: once per calendar day the prize wheel's spin is free.
//
// `AppController` runs `CheckDay` when its scene starts and every time the application is paused
// or resumed while that scene is loaded. A new local calendar day (compared with the day stored
// under "lastOpenDate") stores today and sets "FirstOpen" to 1; the wheel clears it on the spin.
// The day is stored as local midnight in one fixed form, "MM/dd/yyyy HH:mm:ss", whatever the
// device's language, so a change of locale cannot make it unreadable; a stored text that cannot
// be read anyway (written by hand, or by an older form) counts as a new day.
// The start step also starts the cross-promotion when the scene holds a "Panel", and
// initialises the analytics SDK.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/scene.h"

namespace brim {

/// Name of the screen object whose presence starts the cross-promotion.
inline constexpr const char* kPromotionPanelName = "Panel";

/// The daily-check controller.
class AppController : public Component {
 public:
  /// Starts the promotion (with a "Panel" in the scene), runs CheckDay, initialises analytics.
  void start() override;
  /// The daily check.
  void CheckDay();
};

/// Whole calendar days from the day of `stored` (a "lastOpenDate" text) to the local day of
/// `now`; nothing when the text cannot be read.
std::optional<int> daysSinceStoredDay(const std::string& stored, std::chrono::system_clock::time_point now);
/// The "lastOpenDate" text of the local day of `now` (its midnight).
std::string storedDayText(std::chrono::system_clock::time_point now);

}  // namespace brim
