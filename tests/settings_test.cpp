// The settings file (platform/settings.h): absent, partial, broken and out-of-range files, the
// config-folder default path, and overrides.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder and settings path; the environment and the loaded settings are
// put back afterwards.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    // The value is copied because setenv may invalidate the pointer from getenv. The optional
    // keeps a variable that was unset apart from one that was set but empty.
    if (const char* old = std::getenv("BRIMLET_SETTINGS")) saved_ = old;
    file_ = folder_ / "settings.json";
    ::setenv("BRIMLET_SETTINGS", file_.c_str(), 1);
    // Settings loaded by an earlier test would otherwise be returned without a look at this test's
    // file.
    brim::resetSettings();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("BRIMLET_SETTINGS", saved_->c_str(), 1);
    } else {
      ::unsetenv("BRIMLET_SETTINGS");
    }
    // The default path test sets the config folder, so it is cleared here for whatever runs next.
    brim::files::setConfigFolder({});
    brim::resetSettings();
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // can be read back as soon as this returns.
  void write(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
  }

  brim::test::TempFolder temp_{"brim-settings"};
  // Initialised from temp_, so it must stay declared after it.
  const fs::path folder_ = temp_.path();
  fs::path file_;
  std::optional<std::string> saved_;
};

// The expected values come from a default-constructed Settings, so a changed default needs no edit
// here.
void expectDefaults(const brim::Settings& s) {
  const brim::Settings d;
  EXPECT_EQ(s.gameServiceUrl, d.gameServiceUrl);
  EXPECT_EQ(s.promotionListUrl, d.promotionListUrl);
  EXPECT_EQ(s.storePageUrl, d.storePageUrl);
  EXPECT_EQ(s.socialPageUrl, d.socialPageUrl);
  EXPECT_EQ(s.developerTools, d.developerTools);
  EXPECT_EQ(s.frameRate, d.frameRate);
}

TEST_F(SettingsTest, AbsentFileGivesTheDefaultsQuietly) {
  // The capture has to exist before the first call of settings(), which is when the file is loaded
  // and a warning would be logged.
  brim::log::Capture log;
  EXPECT_EQ(brim::settingsPath(), file_);
  expectDefaults(brim::settings());
  EXPECT_EQ(brim::settings().gameServiceUrl, "");
  EXPECT_FALSE(brim::settings().developerTools);
  EXPECT_EQ(brim::settings().frameRate, 60.f);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsTest, PartialFileKeepsTheOtherDefaults) {
  // The unknown key, with an array as its value, must be passed over without a warning.
  write("{\n  \"gameServiceUrl\": \"https://games.example.com\",\n  \"developerTools\": true,\n"
        "  \"someLaterSetting\": [1, 2]\n}\n");
  brim::log::Capture log;
  const brim::Settings& s = brim::settings();
  EXPECT_EQ(s.gameServiceUrl, "https://games.example.com");
  EXPECT_TRUE(s.developerTools);
  EXPECT_EQ(s.promotionListUrl, "");
  EXPECT_EQ(s.frameRate, 60.f);
  EXPECT_TRUE(log.lines().empty());

  // Loaded once: a later change of the file is not seen until a reset.
  write(R"({"gameServiceUrl":"http://other"})");
  EXPECT_EQ(brim::settings().gameServiceUrl, "https://games.example.com");
  brim::resetSettings();
  EXPECT_EQ(brim::settings().gameServiceUrl, "http://other");
}

TEST_F(SettingsTest, BrokenFileIsLoggedAndGivesTheDefaults) {
  // From the fifth case on, the JSON is well formed and the address is good, but one other value
  // has the wrong type or is out of range. One bad value discards the whole file, so the address
  // must come back empty too.
  const std::string cases[] = {
      "{\"gameServiceUrl\": \"https://games.example.com\"",  // truncated
      "",
      "not json",
      "[]",
      R"({"gameServiceUrl":"https://games.example.com","developerTools":"yes"})",
      R"({"gameServiceUrl":"https://games.example.com","frameRate":0})",
      R"({"gameServiceUrl":"https://games.example.com","frameRate":-60})",
      R"({"gameServiceUrl":"https://games.example.com","frameRate":1e30})",
      R"({"gameServiceUrl":"https://games.example.com","adFillRate":1.5})",
      R"({"gameServiceUrl":"https://games.example.com","adLoadDelay":-1})",
      R"({"gameServiceUrl":"https://games.example.com","adVideoSeconds":1000})",
      R"({"gameServiceUrl":"https://games.example.com","adCloseSeconds":-0.5})",
  };
  for (const std::string& text : cases) {
    write(text);
    // Without the reset, the result of the previous case would still be in force and the new text
    // would never be read.
    brim::resetSettings();
    brim::log::Capture log;
    expectDefaults(brim::settings());
    // Asserted, not just expected, because the next lines read the first entry.
    ASSERT_EQ(log.lines().size(), 1u) << text;
    EXPECT_EQ(log.lines()[0].level, brim::log::Level::Warning);
    // rfind with position 0 matches only at the start, so the reason after the bracket may differ
    // from case to case.
    EXPECT_EQ(log.lines()[0].text.rfind("Settings file " + file_.string() + " is not valid; using defaults (", 0), 0u)
        << log.lines()[0].text;
  }

  // The file has to go first, as a folder cannot be created where a file of that name exists.
  fs::remove(file_);
  fs::create_directory(file_);  // there, but not a file that can be read
  brim::resetSettings();
  brim::log::Capture log;
  expectDefaults(brim::settings());
  EXPECT_TRUE(log.has("Settings file " + file_.string() + " is not valid; using defaults (it is not a regular file)"));
}

TEST_F(SettingsTest, DefaultPathIsInTheConfigFolder) {
  ::unsetenv("BRIMLET_SETTINGS");
  brim::files::setConfigFolder(folder_ / "config");
  // The path is worked out before the folder exists; asking for it needs nothing on disk.
  EXPECT_EQ(brim::settingsPath(), folder_ / "config" / "settings.json");
  fs::create_directories(folder_ / "config");
  std::ofstream(folder_ / "config" / "settings.json") << R"({"frameRate":30,"storePageUrl":"https://store"})";
  brim::resetSettings();
  EXPECT_EQ(brim::settings().frameRate, 30.f);
  EXPECT_EQ(brim::settings().storePageUrl, "https://store");
}

TEST_F(SettingsTest, OverrideWinsUntilReset) {
  write(R"({"socialPageUrl":"https://social"})");
  brim::Settings mine;
  mine.gameServiceUrl = "http://127.0.0.1:1234";
  // The override replaces the settings as a whole and is not merged with the file: the social page
  // reads as empty although the file sets it. The reset drops the override, and the file counts
  // again.
  brim::overrideSettings(mine);
  EXPECT_EQ(brim::settings().gameServiceUrl, "http://127.0.0.1:1234");
  EXPECT_EQ(brim::settings().socialPageUrl, "");
  brim::resetSettings();
  EXPECT_EQ(brim::settings().gameServiceUrl, "");
  EXPECT_EQ(brim::settings().socialPageUrl, "https://social");
}

}  // namespace
