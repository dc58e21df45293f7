// The game's settings: one JSON file of values the game reads and never writes (network
// addresses, developer switches, the frame rate).
//
// The file is $BRIMLET_SETTINGS when that is set, else files::configFolder()/"settings.json".
// It is read once, on the first call of settings(). An absent file gives the defaults below;
// members absent from the file keep their defaults, unknown members are ignored. A file that is
// not a valid settings record (broken JSON, a member of the wrong type, a frame rate outside 1
// to 1000, an address holding a NUL character, a path that is not a regular file) is logged as
// "Settings file <path> is not valid; using defaults (<why>)" and the defaults are used.
//
// Adding a setting: one member with its default here, one line in fields().
// Main thread; tests replace the values with overrideSettings().
#pragma once

#include <filesystem>
#include <string>

namespace brim {

/// Every setting with its compiled-in default.
struct Settings {
  /// The game service base address, scheme and host ("https://games.example.com"); paths are
  /// appended to it. Empty: play offline on the built-in level database.
  std::string gameServiceUrl = "";
  /// Address of the promotion list; empty: no cross-promotion.
  std::string promotionListUrl = "";
  /// The game's store page.
  std::string storePageUrl = "";
  /// The game's social network page.
  std::string socialPageUrl = "";
  /// The privacy policy page; empty: the privacy button does nothing.
  std::string privacyPolicyUrl = "";
  /// The terms of service page; empty: the terms button does nothing.
  std::string termsOfServiceUrl = "";
  /// Developer-only shortcuts (off in a shipped game).
  bool developerTools = false;
  /// Frames per second the loop aims at (1 to 1000).
  float frameRate = 60;
  /// Seconds an ad of the desktop ad network takes to load (0 to 60).
  float adLoadDelay = 1;
  /// Share of ad loads that fill, 0 to 1 (0: every load fails).
  float adFillRate = 1;
  /// The reason an unfilled ad load reports.
  std::string adFailureMessage = "No fill";
  /// Seconds a rewarded video plays before it earns its reward (0 to 120).
  float adVideoSeconds = 5;
  /// Seconds before an interstitial offers its close control (0 to 60).
  float adCloseSeconds = 3;

  /// Lists the settings for the JSON reader, in file order.
  template <class V>
  void fields(V& v) {
    v("gameServiceUrl", gameServiceUrl);
    v("promotionListUrl", promotionListUrl);
    v("storePageUrl", storePageUrl);
    v("socialPageUrl", socialPageUrl);
    v("privacyPolicyUrl", privacyPolicyUrl);
    v("termsOfServiceUrl", termsOfServiceUrl);
    v("developerTools", developerTools);
    v("frameRate", frameRate);
    v("adLoadDelay", adLoadDelay);
    v("adFillRate", adFillRate);
    v("adFailureMessage", adFailureMessage);
    v("adVideoSeconds", adVideoSeconds);
    v("adCloseSeconds", adCloseSeconds);
  }
};

/// The settings in effect: loaded from the file on first use, or the last override.
const Settings& settings();
/// The settings file's path ($BRIMLET_SETTINGS, else the config folder's "settings.json").
std::filesystem::path settingsPath();
/// Replaces the settings in effect (tests); stays until resetSettings().
void overrideSettings(const Settings& values);
/// Drops any override and what was loaded: the next settings() reads the file again.
void resetSettings();

}  // namespace brim
