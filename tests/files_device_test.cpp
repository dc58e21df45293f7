// Files and folders (platform/files.h) and device services (platform/device.h): folder rules,
// atomic writes, packaged resources, the device id, the URL opener, the clock and the random
// numbers.
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
namespace files = brim::files;
namespace device = brim::device;

namespace {

using brim::test::TempFolder;

// Sets (or, with nullopt, unsets) environment variables and puts them back when it goes.
class EnvGuard {
 public:
  // Only the first call for a name saves the old value. Later calls for the same name would
  // otherwise save a value set by the test, and the destructor would put that back.
  void set(const char* name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The value is copied because the pointer from getenv may not survive the next setenv. An
      // empty optional records that the variable was not set, which differs from being set to an
      // empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// This writes directly and not through files::writeText, so the tests can prepare input without
// relying on the code they test. The stream is a temporary, so the file is flushed and closed when
// the statement ends.
void writeBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PlatformFiles, FoldersFollowOverridesEnvironmentAndXdg) {
  // Each row carries the functions and variable names of one folder, so the same steps check all
  // three against the same rules of precedence.
  struct Folder {
    const char* name;
    fs::path (*get)();
    void (*set)(const fs::path&);
    const char* ownVar;
    const char* xdgVar;
    const char* homeDefault;
  };
  const Folder folders[] = {
      {"data", files::dataFolder, files::setDataFolder, "BRIMLET_DATA_DIR", "XDG_DATA_HOME",
       ".local/share/brimlet"},
      {"cache", files::cacheFolder, files::setCacheFolder, "BRIMLET_CACHE_DIR", "XDG_CACHE_HOME",
       ".cache/brimlet"},
      {"config", files::configFolder, files::setConfigFolder, "BRIMLET_CONFIG_DIR",
       "XDG_CONFIG_HOME", ".config/brimlet"},
  };
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.name);
    TempFolder tmp;
    const fs::path home = tmp.path() / "home";
    // The guard is declared after the temporary folder, so the environment is restored before the
    // folder it points into is removed.
    EnvGuard env;
    files::resetFolders();
    env.set("HOME", home.string());
    env.set(f.ownVar, std::nullopt);
    // Both variables are unset so that values from the shell running the tests cannot change the
    // expected default.
    env.set(f.xdgVar, std::nullopt);

    // Default under home, created on use.
    EXPECT_EQ(f.get(), home / f.homeDefault);
    EXPECT_TRUE(fs::is_directory(home / f.homeDefault));
    // A relative XDG value is ignored, as the XDG rules say; an absolute one is used.
    env.set(f.xdgVar, "relative/xdg");
    EXPECT_EQ(f.get(), home / f.homeDefault);
    env.set(f.xdgVar, (tmp.path() / "xdg").string());
    // The XDG folder is shared by many programs, so the program's own name is added below it. The
    // program's own variable names the folder itself, and nothing is added to that.
    EXPECT_EQ(f.get(), tmp.path() / "xdg" / "brimlet");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "xdg" / "brimlet"));
    // Our own variable beats XDG; the setter beats both, until reset.
    env.set(f.ownVar, (tmp.path() / "own").string());
    EXPECT_EQ(f.get(), tmp.path() / "own");
    f.set(tmp.path() / "set");
    EXPECT_EQ(f.get(), tmp.path() / "set");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "set"));
    // The reset drops only the value given to the setter. The variable is still set, so the folder
    // it names comes back.
    files::resetFolders();
    EXPECT_EQ(f.get(), tmp.path() / "own");
  }
  files::resetFolders();
}

TEST(PlatformFiles, AssetsFolderFollowsOverrideEnvironmentAndBuild) {
  EnvGuard env;
  files::resetFolders();
  env.set("BRIMLET_ASSETS", std::nullopt);
  // With no variable and no override, the path fixed at build time applies. Only the returned
  // paths are compared, so the folders named in this test need not exist.
  EXPECT_EQ(files::assetsFolder(), fs::path(BRIMLET_ASSET_DIR));
  env.set("BRIMLET_ASSETS", "/opt/brimlet/assets");
  EXPECT_EQ(files::assetsFolder(), fs::path("/opt/brimlet/assets"));
  files::setAssetsFolder("/elsewhere");
  EXPECT_EQ(files::assetsFolder(), fs::path("/elsewhere"));
  files::resetFolders();
}

TEST(PlatformFiles, ReadAndWriteWholeFiles) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "sub" / "folder" / "data.bin";
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. The 0xff byte and the CR LF pair would show any change made by text conversion.
  const std::string binary("\0\x01\xff\r\n text \0", 11);

  EXPECT_FALSE(files::readText(file).has_value());  // missing
  EXPECT_TRUE(files::writeText(file, binary));      // parent folders are made
  EXPECT_EQ(files::readText(file), binary);
  EXPECT_TRUE(files::writeText(file, "second"));
  EXPECT_EQ(files::readText(file), "second");
  EXPECT_TRUE(files::writeText(file, ""));
  // An empty file gives an empty string, while a missing one gives no value, so callers can tell
  // the two apart.
  EXPECT_EQ(files::readText(file), "");
  EXPECT_FALSE(files::readText(tmp.path()).has_value());  // a folder is not a file

  // No temporary file is left beside the target.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "data.bin");
  }
  EXPECT_EQ(entries, 1);
}

TEST(PlatformFiles, FailedWriteIsLoggedAndLeavesTheOldContent) {
  TempFolder tmp;
  writeBytes(tmp.path() / "plain-file", "keep");
  fs::create_directories(tmp.path() / "a-folder" / "inner");
  const fs::path targets[] = {
      tmp.path() / "plain-file" / "child.txt",  // parent is a file
      tmp.path() / "a-folder",                  // target is a non-empty folder
  };
  // Each target gets its own capture, so both failures must write a message of their own.
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    brim::log::Capture capture;
    EXPECT_FALSE(files::writeText(target, "new"));
    EXPECT_TRUE(capture.contains("files: could not write"));
  }
  EXPECT_EQ(files::readText(tmp.path() / "plain-file"), "keep");
  EXPECT_TRUE(fs::is_directory(tmp.path() / "a-folder" / "inner"));
  // A write that fails must also clean up after itself: no name containing .tmp- may remain in the
  // folder.
  for (const auto& e : fs::directory_iterator(tmp.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

TEST(PlatformFiles, ReadersNeverSeeAHalfWrittenFile) {
  // Two large contents alternate; a non-atomic writer would show a reader a truncated or
  // mixed file now and then.
  TempFolder tmp;
  const fs::path file = tmp.path() / "db.json";
  // The contents differ in both length and letter, so a shortened or mixed read equals neither of
  // them.
  const std::string a(1 << 20, 'a'), b(1 << 19, 'b');
  // The first write is finished before the reader starts, so a missing file counts as an error
  // from the very first read.
  ASSERT_TRUE(files::writeText(file, a));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  std::thread reader([&] {
    while (!done) {
      std::optional<std::string> got = files::readText(file);
      // A failed read counts as bad too: the file must not be absent even for a moment while it is
      // being replaced.
      if (!got || (*got != a && *got != b)) ++bad;
      ++reads;
    }
  });
  // The file holds a at first and round 0 writes b, so every write changes the content.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(files::writeText(file, i % 2 ? a : b));
  done = true;
  // The thread is joined before the counters are checked, so they no longer change. The check on
  // reads shows that the reader did run.
  reader.join();
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 0);
}

TEST(PlatformFiles, TextResourcesComeFromTheResourcesFolderOnly) {
  TempFolder tmp;
  const fs::path res = tmp.path() / "Resources";
  writeBytes(res / "AllLevel_Databse.json", "{\"levelInfo\":[]}");
  writeBytes(res / "both.json", "json wins");
  writeBytes(res / "both.txt", "txt loses");
  writeBytes(res / "note.txt", "a note");
  writeBytes(res / "bare", "no ending");
  writeBytes(res / "sub" / "inner.json", "inner");
  fs::create_directories(res / "folder.json");
  // This file really exists one level above Resources. A name that climbed out of the folder would
  // find its text, so the test would fail instead of passing because nothing was there.
  writeBytes(tmp.path() / "secret.json", "outside");
  files::setAssetsFolder(tmp.path());

  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  // A name without an ending can match a .json file, a .txt file or a file of exactly that name,
  // and .json comes before .txt. A name that already has its ending works as well.
  const Case found[] = {
      {"AllLevel_Databse", "{\"levelInfo\":[]}"},
      {"both", "json wins"},
      {"note", "a note"},
      {"bare", "no ending"},
      {"note.txt", "a note"},
      {"sub/inner", "inner"},
      {"missing", std::nullopt},
      {"folder", std::nullopt},  // a folder named folder.json is not a resource
  };
  for (const Case& c : found) {
    EXPECT_EQ(files::loadTextResource(c.name), c.want) << c.name;
  }

  // Names that are absolute, empty, climb above the folder or contain a zero byte are refused. The
  // lengths 17 and 5 keep the zero byte in the string; a C call would stop there and read the
  // existing note instead.
  const std::string escaping[] = {
      "../secret",
      "..",
      "sub/../../secret",
      "/etc/passwd",
      (tmp.path() / "secret").string(),
      "",
      std::string("note\0../../secret", 17),
      std::string("note\0", 5),
  };
  for (const std::string& name : escaping) {
    SCOPED_TRACE(name);
    brim::log::Capture capture;
    EXPECT_FALSE(files::loadTextResource(name).has_value());
    // A refusal gives no value, just as a missing resource does, so the log message is what shows
    // that the name itself was turned down.
    EXPECT_TRUE(capture.has("files: refused resource name"));
  }
  files::resetFolders();
}

TEST(PlatformDevice, UniqueIdIsStablePerInstall) {
  TempFolder one, two;
  files::setDataFolder(one.path());
  // The id is also kept in memory. Forgetting it here makes sure that the next call works from
  // this test's folder and not from an id left by an earlier test.
  device::forgetUniqueId();

  const std::string id = device::uniqueId();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(device::uniqueId(), id);
  EXPECT_EQ(files::readText(one.path() / "device-id"), id + "\n");

  // A restart reads the same id back.
  device::forgetUniqueId();
  EXPECT_EQ(device::uniqueId(), id);

  // Another install (data folder) gets its own; going back finds the first again.
  files::setDataFolder(two.path());
  // There is no call to forgetUniqueId here: changing the data folder must be enough, so an id
  // kept in memory may be used only for the folder it came from.
  const std::string other = device::uniqueId();
  EXPECT_NE(other, id);
  files::setDataFolder(one.path());
  EXPECT_EQ(device::uniqueId(), id);

  // A damaged id file is replaced, with a warning.
  writeBytes(two.path() / "device-id", "not-an-id");
  files::setDataFolder(two.path());
  // Folder two has already been used in this process, so the id in memory is dropped to force a
  // read of the damaged file.
  device::forgetUniqueId();
  brim::log::Capture capture;
  const std::string fresh = device::uniqueId();
  EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(capture.contains("device: the stored device id is unreadable"));
  EXPECT_EQ(files::readText(two.path() / "device-id"), fresh + "\n");

  // Both the folder and the id in memory are reset, because the temporary folders vanish at the
  // end of this test and later tests share the same process.
  files::resetFolders();
  device::forgetUniqueId();
}

TEST(PlatformDevice, AppVersionIsTheBuildVersion) {
  EXPECT_TRUE(std::regex_match(device::appVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << device::appVersion();
}

TEST(PlatformDevice, OpenUrlAcceptsOnlyPlainWebAndMailAddresses) {
  std::vector<std::string> opened;
  // The hook takes the place of the real opener, so no browser starts. The view is copied into a
  // string because it may not outlive the call, and the hook has to be removed before the test
  // returns since it refers to a local.
  device::setOpenUrlHook([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  const std::string accepted[] = {
      "https://play.google.com/store/apps/details?id=com.example.brimlet&hl=en",
      "http://example.com",
      "HTTPS://EXAMPLE.COM/Path#frag",
      "https://example.com/a%20b/(x)*!+,=@:~",
      "mailto:player@example.com?subject=Hi",
  };
  for (const std::string& url : accepted) {
    opened.clear();
    EXPECT_TRUE(device::openUrl(url)) << url;
    // The address must arrive exactly once and unchanged, so the upper-case scheme is accepted
    // without being rewritten.
    EXPECT_EQ(opened, std::vector<std::string>{url});
  }

  // The list covers other schemes, characters with a meaning in a shell, spaces and control
  // characters, bytes outside ASCII, and addresses with nothing after the scheme or no host. A
  // percent sign needs two hex digits, so %20 passes above while %zz and %4 do not. The length 22
  // keeps the zero byte and the x after it.
  const std::string refused[] = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.com/x",
      "-https://example.com",
      "https://example.com/`reboot`",
      "https://example.com/$(reboot)",
      "https://example.com/;rm -rf ~",
      "https://example.com/a|sh",
      "https://example.com/a>out",
      "https://example.com/a'b",
      "https://example.com/a\"b",
      "https://example.com/a\\b",
      "https://example.com/a b",
      "https://example.com/\nsecond line",
      "https://example.com/\x7f",
      std::string("https://example.com/\0x", 22),
      "https://example.com/caf\xc3\xa9",
      "https://example.com/%zz",
      "https://example.com/%4",
      "https://",
      "http:///etc/passwd",
      "mailto:",
      "",
  };
  brim::log::Capture capture;
  opened.clear();
  for (const std::string& url : refused) {
    // Clearing the capture makes each address produce its own message; one message left from an
    // earlier round would satisfy all the later checks.
    capture.clear();
    EXPECT_FALSE(device::openUrl(url)) << url;
    EXPECT_TRUE(capture.contains("device: refused to open an address")) << url;
  }
  // The message reads opened.front() only when the check fails, and then the list is not empty.
  EXPECT_TRUE(opened.empty()) << "the opener was started for " << opened.front();

  // The hook's answer is openUrl's answer.
  device::setOpenUrlHook([](std::string_view) { return false; });
  EXPECT_FALSE(device::openUrl("https://example.com"));
  device::setOpenUrlHook({});
}

TEST(PlatformDevice, OpenUrlReportsAnOpenerThatCannotStart) {
  // The real spawn path, with no xdg-open to be found: refused by posix_spawnp, logged.
  TempFolder empty;
  EnvGuard env;
  env.set("PATH", empty.path().string());
  device::setOpenUrlHook({});
  brim::log::Capture capture;
  EXPECT_FALSE(device::openUrl("https://example.com"));
  EXPECT_TRUE(capture.contains("device: could not start xdg-open"));
}

TEST(PlatformDevice, ClockOverrideAndLocalDate) {
  using namespace std::chrono;
  // The moment is built in UTC, half a minute before midnight, so that a zone to the east already
  // has the next day.
  const system_clock::time_point at = sys_days{2025y / March / 7} + 23h + 59min + 30s;
  {
    // The guard has its own block so that TZ is restored before the tzset call that follows the
    // block. tzset reads the variable at the time of the call, so it has to be repeated after each
    // change.
    EnvGuard env;
    env.set("TZ", "UTC");
    ::tzset();
    device::setClockOverride(at);
    EXPECT_EQ(device::now(), at);
    std::tm local = device::localDate(device::now());
    // std::tm counts years from 1900 and months from 0, so 125 is 2025 and 2 is March.
    EXPECT_EQ(local.tm_year, 125);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 7);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 59);
    EXPECT_EQ(device::dateTimeText(local), "03/07/2025 23:59:30");
    // Another zone, another calendar day for the same moment.
    env.set("TZ", "JST-9");  // POSIX form: needs no time zone database
    ::tzset();
    EXPECT_EQ(device::dateTimeText(device::localDate(at)), "03/08/2025 08:59:30");
  }
  ::tzset();  // back to the zone the process had

  device::setClockOverride(std::nullopt);
  // With the override removed the clock must follow the system again. Five seconds leave room for
  // a slow machine.
  EXPECT_LT(abs(device::now() - system_clock::now()), seconds(5));
}

TEST(PlatformDevice, DateTextReadsBackItsOwnForm) {
  std::optional<std::tm> t = device::parseDateTimeText("02/29/2024 00:00:00");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->tm_year, 124);
  EXPECT_EQ(t->tm_mon, 1);
  EXPECT_EQ(t->tm_mday, 29);
  EXPECT_EQ(t->tm_wday, 4);  // a Thursday
  // The text holds neither the weekday nor the day of the year, so parsing has to work them out.
  // Days count from 0: 31 in January plus 28 before the 29th give 59.
  EXPECT_EQ(t->tm_yday, 59);
  EXPECT_EQ(device::dateTimeText(*t), "02/29/2024 00:00:00");

  // Out-of-range fields are refused and not carried over, so 01/32 does not become 1 February.
  // Each field must have its full width, and nothing may follow the seconds.
  const char* bad[] = {"",
                       "2024-02-29 00:00:00",
                       "02/29/2023 00:00:00",  // not a leap year
                       "13/01/2024 00:00:00",
                       "00/10/2024 00:00:00",
                       "01/32/2024 00:00:00",
                       "01/01/2024 24:00:00",
                       "1/1/2024 00:00:00",
                       "01/01/2024 00:00:00 ",
                       "01/01/2024"};
  for (const char* text : bad) EXPECT_FALSE(device::parseDateTimeText(text).has_value()) << text;
}

TEST(PlatformRandom, SeedGivesTheSameNumbersEverywhere) {
  // Reference values of xoshiro256** seeded through splitmix64, computed independently.
  device::Random r(0x5eed);
  EXPECT_EQ(r.next(), 0xef33f17055244b74ULL);
  EXPECT_EQ(r.next(), 0xe1f591112fb5051bULL);
  EXPECT_EQ(r.next(), 0xd8ab05640214863aULL);
  // Seeding again restarts the sequence from the new seed, whatever was drawn before.
  r.seed(0);
  EXPECT_EQ(r.next(), 0x99ec5f36cb75f2b4ULL);
  EXPECT_EQ(r.next(), 0xbf6e1f784956452aULL);
  EXPECT_EQ(device::Random().next(), 0xef33f17055244b74ULL);  // the default seed

  // Floats, bit for bit.
  device::Random f(1234);
  // The bits are compared and not the values, so a change in rounding shows up even in the last
  // digit. Each call draws a new number, so the order of these three lines matters.
  EXPECT_EQ(std::bit_cast<uint32_t>(f.range(-2.0f, 1.5f)), 0xbfeb9447u);
  EXPECT_EQ(std::bit_cast<uint32_t>(f.range(-2.0f, 1.5f)), 0x3f7335e3u);
  EXPECT_EQ(std::bit_cast<uint32_t>(f.range(-2.0f, 1.5f)), 0x3ed617fbu);

  device::Random i(99);
  // The upper bound is left out, so the possible results are 3, 4 and 5.
  for (int want : {4, 4, 4, 5, 5}) EXPECT_EQ(i.rangeInt(3, 6), want);

  // The process generator reseeds like any other.
  device::seedRandom(7);
  // The shared generator must match a separate one with the same seed, draw for draw.
  device::Random seven(7);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(device::random().next(), seven.next());
}

TEST(PlatformRandom, RangesStayInsideTheirBoundsAndSpreadEvenly) {
  // The fixed seed makes every run draw the same numbers, so the limits below cannot fail by
  // chance.
  device::Random r(2024);
  int counts[10] = {};
  constexpr int kDraws = 100000;
  for (int k = 0; k < kDraws; ++k) {
    int v = r.rangeInt(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    ++counts[v];
  }
  // Each of the ten values is expected 10000 times and may differ by 1000.
  for (int c : counts) EXPECT_NEAR(c, kDraws / 10, kDraws / 100);

  float lo = 1e9f, hi = -1e9f;
  for (int k = 0; k < kDraws; ++k) {
    float v = r.range(-0.5f, 0.25f);
    ASSERT_GE(v, -0.5f);
    // Unlike rangeInt, the float range may return its upper bound, so this check allows equality.
    ASSERT_LE(v, 0.25f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The draws must also come within 0.01 of both ends, which a generator stuck in the middle would
  // not do.
  EXPECT_LT(lo, -0.49f);
  EXPECT_GT(hi, 0.24f);

  // Degenerate and reversed ranges, and the widest integer range.
  EXPECT_EQ(r.rangeInt(5, 5), 5);
  // An empty or reversed integer range gives back its first argument, while the reversed float
  // range below still gives values between the two bounds.
  EXPECT_EQ(r.rangeInt(5, 2), 5);
  EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);
  for (int k = 0; k < 1000; ++k) {
    float v = r.range(2.0f, -1.0f);
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 2.0f);
    // The width of this range is 4294967295, which does not fit in an int, so a plain subtraction
    // would overflow. Only the upper bound is checked, because no int is below INT_MIN.
    int w = r.rangeInt(INT_MIN, INT_MAX);
    ASSERT_LT(w, INT_MAX);
  }
}

}  // namespace
