// A store the game can read but not write at start (a read-only file and folder, a disk that is
// full): the player's progress is read into memory and shows, the log and the settings panel say
// it cannot be saved, and the game keeps playing; the file is left as it was. Also: anything but
// a regular file at the store's path is not opened, so a named pipe cannot hang the start.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress_fixture.h"
#include "child_status.h"
#include "temp_folder.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

using test::exitStatusWithin;

// A store file with a player's progress, closed cleanly.
void writeProgress(const fs::path& file) {
  Prefs p;
  ASSERT_TRUE(p.open(file));
  p.setInt("Coins", 777);
  p.setString("StarCountFB", "3332");
  p.setInt("1", 1);
  p.close();
}

// Opens `file` where it cannot be written and checks what the game sees; 0 when all holds.
int openUnwritable(const fs::path& file) {
  log::setStderr(false);
  log::Capture capture;
  Prefs p;
  if (p.open(file)) return 10;  // must not claim to be backed by the file
  if (p.isPersistent()) return 11;
  if (!capture.contains(kPrefsReadOnly)) return 12;
  if (p.getInt("Coins") != 777 || p.getString("StarCountFB") != "3332" || p.getInt("1") != 1) return 13;
  p.setInt("Coins", 677);  // a hint bought during the run: kept for the run
  if (p.getInt("Coins") != 677) return 14;
  return 0;
}

}  // namespace

TEST(PrefsReadOnly, UnwritableStoreIsReadIntoMemory) {
  struct Case {
    const char* what;
    std::function<int(const fs::path& folder, const fs::path& file)> run;
  };
  const Case cases[] = {
      // Root writes through file modes, so the child gives up root first.
      {"read-only file and folder",
       [](const fs::path& folder, const fs::path& file) {
         ::chmod(folder.parent_path().c_str(), 0755);
         ::chmod(folder.c_str(), 0555);
         ::chmod(file.c_str(), 0444);
         return exitStatusWithin(20, [&] {
           if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 20;
           return openUnwritable(file);
         });
       }},
      // No file may grow: SQLite cannot make its journal files, as on a full disk.
      {"full disk",
       [](const fs::path&, const fs::path& file) {
         return exitStatusWithin(20, [&] {
           ::signal(SIGXFSZ, SIG_IGN);
           rlimit none{0, 0};
           if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 21;
           return openUnwritable(file);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir("brim-readonly");
    const fs::path folder = dir.path() / "data";
    const fs::path file = folder / "prefs.sqlite";
    fs::create_directories(folder);
    writeProgress(file);
    EXPECT_EQ(c.run(folder, file), 0) << "10-14: the check in openUnwritable that failed";
    ::chmod(folder.c_str(), 0755);
    // The file kept the progress as it was: the run's change was never written.
    Prefs back;
    ASSERT_TRUE(back.open(file));
    EXPECT_EQ(back.getInt("Coins"), 777);
  }
}

TEST(PrefsReadOnly, NamedPipeAtTheStorePathIsNotOpened) {
  test::TempFolder dir("brim-readonly");
  const fs::path file = dir.path() / "prefs.sqlite";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  int status = exitStatusWithin(20, [&] {
    log::setStderr(false);
    log::Capture capture;
    Prefs p;
    if (p.open(file) || !capture.contains(kPrefsMemoryFallback)) return 10;
    p.setInt("Coins", 50);
    return p.getInt("Coins") == 50 ? 0 : 11;
  });
  EXPECT_EQ(status, 0) << "-1: opening the store waited on the pipe";
  EXPECT_FALSE(fs::is_regular_file(file)) << "a pipe is not moved aside as a broken store";
}

class SettingsPanelNote : public test::GameFixture {};

TEST_F(SettingsPanelNote, SaysWhetherProgressIsSaved) {
  startGame();
  load(scenes::kMainMenu);
  Entity* note = named("Note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->get<Label>()->text(), "Saved on this device");

  // The store's path taken by a folder: the run keeps its state in memory only.
  fs::path store = prefs().path();
  reopenPrefs();
  fs::remove(store);
  fs::create_directories(store);
  ASSERT_FALSE(prefs().isPersistent());
  load(scenes::kMainMenu);
  note = named("Note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->get<Label>()->text(), "Progress cannot be saved");
  reopenPrefs();
  fs::remove_all(store);
}
