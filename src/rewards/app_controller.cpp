#include "rewards/app_controller.h"

#include <optional>

#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/lifecycle.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "rewards/rewards_hooks.h"
#include "state/keys.h"

namespace brim {
namespace {

// The calendar day of a local date as a day number (days since 1970-01-01).
int dayNumber(const std::tm& local) {
  using namespace std::chrono;
  year_month_day ymd{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                     day{static_cast<unsigned>(local.tm_mday)}};
  return static_cast<int>(sys_days{ymd}.time_since_epoch().count());
}

std::tm midnight(std::tm local) {
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  return local;
}

}  // namespace

std::string storedDayText(std::chrono::system_clock::time_point now) {
  return device::dateTimeText(midnight(device::localDate(now)));
}

std::optional<int> daysSinceStoredDay(const std::string& stored, std::chrono::system_clock::time_point now) {
  std::optional<std::tm> d = device::parseDateTimeText(stored);
  if (!d) return std::nullopt;
  // Both sides are local midnights: the difference is counted in calendar days, so a change to or
  // from summer time (a 23- or 25-hour day) counts as one day.
  return dayNumber(device::localDate(now)) - dayNumber(*d);
}

void AppController::start() {
  if (engine().findIncludingInactive(kPromotionPanelName) && rewards_hooks::startPromotion)
    rewards_hooks::startPromotion();
  CheckDay();
  analytics::initialize();
  // The pause step: the check runs again each time the game goes to the background or comes back.
  lifecycle::onPause(this, [this](bool) { CheckDay(); });
}

void AppController::CheckDay() {
  auto now = device::now();
  std::string stored = prefs().getString(keys::LastOpenDate);
  bool newDay = stored.empty();
  if (!newDay) {
    std::optional<int> days = daysSinceStoredDay(stored, now);
    if (!days) log::warn("AppController: the stored day \"" + stored + "\" cannot be read; counting a new day");
    // A clock set back before the stored day gives a negative count: no new day until it passes.
    newDay = !days || *days >= 1;
  }
  if (!newDay) return;
  prefs().setString(keys::LastOpenDate, storedDayText(now));
  prefs().setInt(keys::FirstOpen, 1);
}

}  // namespace brim
