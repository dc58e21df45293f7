// Files that are not what they should be: a named pipe, a folder or a device where a file is read,
// a file too long to take, and a settings file whose address hides a NUL. Each is refused at once
// with its reason, and the reader carries on with its default. A read that would wait on a pipe
// runs in a child process, so a hang shows as a failed case instead of a stuck test program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "child_status.h"
#include "temp_folder.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

using test::exitStatusWithin;

}  // namespace

TEST(HostileFiles, OnlyRegularFilesAreReadAndNothingWaits) {
  test::TempFolder dir("brim-hostile");
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path folder = dir.path() / "folder";
  fs::create_directories(folder);
  struct Case {
    fs::path path;
    bool missing;
    const char* why;
  };
  const Case cases[] = {
      {pipe, false, "it is not a regular file"},
      {folder, false, "it is not a regular file"},
      {"/dev/zero", false, "it is not a regular file"},  // endless: would fill memory
      {dir.path() / "absent", true, "it cannot be opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    int status = exitStatusWithin(10, [&] {
      files::ReadError error;
      if (files::readText(c.path, SIZE_MAX, &error)) return 10;
      if (error.missing != c.missing || error.why != c.why) return 11;
      return files::readText(c.path) ? 12 : 0;
    });
    EXPECT_EQ(status, 0) << "-1: the read waited on the file";
  }
  // A regular file longer than the limit is refused before it is read; at the limit it is read.
  const fs::path file = dir.path() / "text";
  std::ofstream(file) << "0123456789";
  files::ReadError error;
  EXPECT_FALSE(files::readText(file, 9, &error));
  EXPECT_EQ(error.why, "it is 10 bytes long, more than 9");
  EXPECT_EQ(files::readText(file, 10, &error).value_or(""), "0123456789");
}

TEST(HostileFiles, SettingsFromAPipeOrWithANulAddressGiveTheDefaults) {
  test::TempFolder dir("brim-hostile");
  const fs::path path = dir.path() / "settings.json";
  ::setenv("BRIMLET_SETTINGS", path.c_str(), 1);
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  };
  const Case cases[] = {
      {"named pipe", [&] { ::mkfifo(path.c_str(), 0600); }, "it is not a regular file"},
      // "https://games.example.com\0.evil.example" would reach curl as the first part only.
      {"NUL in the address",
       [&] { std::ofstream(path) << R"({"gameServiceUrl":"https://evil.example\u0000.games.example.com"})"; },
       "gameServiceUrl holds a NUL character"},
      {"NUL in the store page", [&] { std::ofstream(path) << R"({"storePageUrl":"a\u0000b"})"; },
       "storePageUrl holds a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    c.make();
    int status = exitStatusWithin(10, [&] {
      log::setStderr(false);
      log::Capture capture;
      resetSettings();
      const Settings& s = settings();
      if (!s.gameServiceUrl.empty() || !s.storePageUrl.empty()) return 10;
      std::string line = "Settings file " + path.string() + " is not valid; using defaults (" + c.why + ")";
      return capture.has(line) ? 0 : 11;
    });
    EXPECT_EQ(status, 0) << "-1: reading the settings waited on the file";
  }
  ::unsetenv("BRIMLET_SETTINGS");
  resetSettings();
}
