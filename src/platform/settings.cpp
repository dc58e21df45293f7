/*
 * Holds the one settings record the game runs with and fills it from a JSON file the first time it
 * is asked for. A load reads the text, parses it and checks the ranges; a failure at any of these
 * steps gives a complete default record instead. The record and its loaded flag share one mutex,
 * and the flag alone decides whether the file is read.
 */
#include "platform/settings.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"

namespace brim {
namespace {

struct State {
  std::mutex mutex;
  bool loaded = false;
  Settings values;
};

State& state() {
  static State s;
  return s;
}

// Why the values cannot be used, or nothing when they can.
std::optional<std::string> invalid(const Settings& s) {
  // The bounds are inclusive: 1 and 1000 pass, 0.5 is refused. The first check that fails supplies
  // the reason.
  if (!(std::isfinite(s.frameRate) && s.frameRate >= 1 && s.frameRate <= 1000)) {
    return "frameRate must be between 1 and 1000";
  }
  auto within = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  if (!within(s.adLoadDelay, 0, 60)) return "adLoadDelay must be between 0 and 60";
  if (!within(s.adFillRate, 0, 1)) return "adFillRate must be between 0 and 1";
  if (!within(s.adVideoSeconds, 0, 120)) return "adVideoSeconds must be between 0 and 120";
  if (!within(s.adCloseSeconds, 0, 60)) return "adCloseSeconds must be between 0 and 60";
  // An address goes to libcurl and the browser as a C string, which a NUL would cut short,
  // silently sending the request somewhere else.
  for (auto [name, value] : {std::pair{"gameServiceUrl", &s.gameServiceUrl},
                             std::pair{"promotionListUrl", &s.promotionListUrl},
                             std::pair{"storePageUrl", &s.storePageUrl},
                             std::pair{"socialPageUrl", &s.socialPageUrl}}) {
    if (value->find('\0') != std::string::npos) return std::string(name) + " holds a NUL character";
  }
  return std::nullopt;
}

// One bad value discards the whole file: a frameRate of 0 beside a good gameServiceUrl loses the
// address too.
Settings load() {
  std::filesystem::path path = settingsPath();
  auto rejected = [&](const std::string& why) {
    log::warn("Settings file " + path.string() + " is not valid; using defaults (" + why + ")");
    return Settings{};
  };
  // A settings file is a few hundred bytes; anything near this size is not one.
  constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;
  files::ReadError readError;
  std::optional<std::string> text = files::readText(path, kMaxSettingsBytes, &readError);
  // A missing file is a normal start and logs nothing; other read failures are reported.
  if (!text) return readError.missing ? Settings{} : rejected(readError.why);
  JsonError error;
  std::optional<Settings> values = fromJson<Settings>(*text, &error);
  if (!values) return rejected(error.message);
  if (auto why = invalid(*values)) return rejected(*why);
  return *values;
}

}  // namespace

std::filesystem::path settingsPath() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("BRIMLET_SETTINGS"); env && *env) return env;
  return files::configFolder() / "settings.json";
}

const Settings& settings() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.loaded) {
    // Runs with the mutex held, so nothing under load() may call settings(). A rejected file also
    // ends as loaded, so its warning is not repeated on each call.
    s.values = load();
    s.loaded = true;
  }
  return s.values;
}

void overrideSettings(const Settings& values) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.values = values;
  // Marks the record loaded, so an override made before the first settings() keeps the file from
  // being read.
  s.loaded = true;
}

void resetSettings() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.values = Settings{};
  s.loaded = false;
}

}  // namespace brim
