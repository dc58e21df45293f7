/*
 * Provides machine services: a stored device id, opening addresses and files, a clock that can be
 * overridden, date text and a seeded random generator. openUrl and openPath check their argument
 * before startProgram, where a hook can take the place of a real process; openUrl also has a hook
 * of its own, asked first. The id cache, each hook and the clock override have their own mutex,
 * and hooks are copied out under it and called after it is released. The shared random generator
 * has no lock, so its callers must not use it from several threads at once.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"

#ifndef BRIMLET_VERSION
#define BRIMLET_VERSION "0.0.0"
#endif

extern char** environ;

namespace brim::device {
namespace {

// Fills `out` with bytes from the system's entropy; falls back to std::random_device, which is
// also the system's source on Linux, if getrandom is unavailable.
void entropy(void* out, size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // carries on from what it already has.
  while (got < size) {
    ssize_t n = ::getrandom(p + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  // Only the bytes still missing are filled here; those already received are kept.
  if (got < size) {
    std::random_device rd;
    for (; got < size; ++got) p[got] = static_cast<unsigned char>(rd());
  }
}

// Accepts just the form uniqueId() writes: 16 bytes as 32 lower-case hex digits. Upper-case digits
// count as malformed.
bool isDeviceId(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The id in the file, without the trailing newline; empty when missing or malformed.
std::string readDeviceId(const std::filesystem::path& file) {
  std::optional<std::string> text = files::readText(file);
  if (!text) return {};
  std::string id = *text;
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  return isDeviceId(id) ? id : std::string();
}

// The id together with the file it belongs to, so that a change of data folder is noticed.
struct IdCache {
  std::mutex mutex;
  std::filesystem::path file;
  std::string id;
};
IdCache& idCache() {
  static IdCache c;
  return c;
}

struct UrlHook {
  std::mutex mutex;
  std::function<bool(std::string_view)> hook;
};
UrlHook& urlHook() {
  static UrlHook h;
  return h;
}

struct Clock {
  std::mutex mutex;
  std::optional<std::chrono::system_clock::time_point> at;
};
Clock& clockState() {
  static Clock c;
  return c;
}

// Folds ASCII letters of s only; the prefix must already be in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Plain URL characters (RFC 3986 unreserved and most reserved ones). Left out on purpose:
// everything a shell or the opener's own scripts could read specially (` $ ; | < > \ ' "),
// spaces, braces, non-ASCII bytes and control characters; such addresses must be escaped.
bool isUrlChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // A percent sign passes here by itself; isOpenableUrl() checks the two digits after it.
  return std::string_view("-._~:/?#[]@!&()*+,=%").find(c) != std::string_view::npos;
}

struct ProgramHook {
  std::mutex mutex;
  std::function<bool(const std::vector<std::string>&)> hook;
};
ProgramHook& programHook() {
  static ProgramHook h;
  return h;
}

// Starts the program with its arguments (no shell), input from /dev/null, and reaps it in the
// background.
bool spawnDetached(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child inherits blocked and ignored signals from its parent. The empty mask and the default
  // actions keep this process's signal settings from reaching the program.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The argument array needs writable char pointers, hence the copy. It must not change once the
  // pointers are taken, and the list has to end with a null.
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the program up in PATH. The error number is the return value, not errno, which is why rc
  // goes to strerror below.
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log::error("device: could not start " + args[0] + ": " + std::strerror(rc));
    return false;
  }
  // The program may wait for the browser or the mail composer; a thread of its own collects it
  // so no zombie stays.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Advances x through the reference, so repeated calls on one variable give a sequence.
uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63: with 0 the right shift would be by 64 bits, which is undefined.
constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t initialSeed() {
  // Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is octal 8. Trailing text
  // or a value too large for 64 bits falls through to a random seed.
  if (const char* s = std::getenv("BRIMLET_SEED"); s && *s) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 0);
    if (errno == 0 && end && *end == '\0') return v;
    log::warn("device: BRIMLET_SEED is not a number; using a random seed");
  }
  uint64_t seed = 0;
  entropy(&seed, sizeof seed);
  return seed;
}

}  // namespace

// The lock is held from the lookup to the store, so two threads asking at once cannot make two
// different ids.
std::string uniqueId() {
  IdCache& c = idCache();
  std::lock_guard lock(c.mutex);
  const std::filesystem::path file = files::dataFolder() / "device-id";
  if (!c.id.empty() && c.file == file) return c.id;

  std::string id = readDeviceId(file);
  // A missing file and a malformed one both arrive here as an empty id; the warning is for the
  // file that exists.
  if (id.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      log::warn("device: the stored device id is unreadable; making a new one");
    }
    unsigned char bytes[16];
    entropy(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    // High half first: the byte 0x3f becomes "3f".
    for (unsigned char b : bytes) {
      id += digits[b >> 4];
      id += digits[b & 15];
    }
    if (files::writeText(file, id + "\n")) {
      // Another copy of the game may have written its own at the same moment: the file wins.
      if (std::string stored = readDeviceId(file); !stored.empty()) id = stored;
    } else {
      log::warn("device: could not store the device id; it lasts for this run only");
    }
  }
  // Cached even when writing failed, so the id stays the same for the rest of the run.
  c.file = file;
  c.id = id;
  return id;
}

// Clears the memory only. The file stays, and the next uniqueId() reads the id back from it.
void forgetUniqueId() {
  IdCache& c = idCache();
  std::lock_guard lock(c.mutex);
  c.file.clear();
  c.id.clear();
}

std::string appVersion() { return BRIMLET_VERSION; }

bool isOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > 8192) return false;
  // Index of the first character after the scheme: "mailto:" alone has rest 7 and size 7, so it is
  // refused below.
  size_t rest = 0;
  bool web = true;
  if (startsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (startsWithNoCase(url, "http://")) {
    rest = 7;
  } else if (startsWithNoCase(url, "mailto:")) {
    rest = 7;
    web = false;
  } else {
    return false;
  }
  // Something must follow the scheme; a web address needs a host ("http:///x" has none).
  if (rest >= url.size()) return false;
  if (web && (url[rest] == '/' || url[rest] == '?' || url[rest] == '#')) return false;
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (!isUrlChar(c)) return false;
    if (c == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) {
      return false;
    }
  }
  return true;
}

bool openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) {
    // The address itself is not logged: it may hold control characters.
    log::warn("device: refused to open an address that is not a plain http, https or mailto URL");
    return false;
  }
  std::function<bool(std::string_view)> hook;
  {
    // The hook runs outside this block; called under the lock, a hook that set a new hook would
    // block on the same mutex.
    UrlHook& h = urlHook();
    std::lock_guard lock(h.mutex);
    hook = h.hook;
  }
  if (hook) return hook(url);
  return startProgram({"xdg-open", std::string(url)});
}

bool openPath(const std::filesystem::path& path) {
  std::error_code ec;
  // An absolute path begins with a slash, so the opener cannot take it for an option. The
  // error_code overloads turn a failed lookup into false instead of an exception.
  const bool usable = path.is_absolute() &&
                      (std::filesystem::is_regular_file(path, ec) || std::filesystem::is_directory(path, ec));
  if (!usable) {
    log::warn("device: refused to open " + path.string() + ": not an existing file or folder");
    return false;
  }
  return startProgram({"xdg-open", path.string()});
}

bool startProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) {
    log::error("device: no program to start");
    return false;
  }
  std::function<bool(const std::vector<std::string>&)> hook;
  {
    ProgramHook& h = programHook();
    std::lock_guard lock(h.mutex);
    hook = h.hook;
  }
  if (hook) return hook(argv);
  return spawnDetached(argv);
}

void setStartProgramHook(std::function<bool(const std::vector<std::string>&)> hook) {
  ProgramHook& h = programHook();
  std::lock_guard lock(h.mutex);
  h.hook = std::move(hook);
}

void setOpenUrlHook(std::function<bool(std::string_view)> hook) {
  UrlHook& h = urlHook();
  std::lock_guard lock(h.mutex);
  h.hook = std::move(hook);
}

std::chrono::system_clock::time_point now() {
  Clock& c = clockState();
  std::lock_guard lock(c.mutex);
  // An override stands still: every call returns the same instant until it is changed or cleared.
  return c.at ? *c.at : std::chrono::system_clock::now();
}

void setClockOverride(std::optional<std::chrono::system_clock::time_point> at) {
  Clock& c = clockState();
  std::lock_guard lock(c.mutex);
  c.at = at;
}

std::tm localDate(std::chrono::system_clock::time_point at) {
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string dateTimeText(const std::tm& local) {
  char buf[64];
  // tm counts months from 0 and years from 1900, so 5 March 2024 is stored as 2, 5 and 124 and
  // printed as 03/05/2024.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

std::optional<std::tm> parseDateTimeText(std::string_view text) {
  // "MM/dd/yyyy HH:mm:ss": fixed positions, digits everywhere but the separators.
  static constexpr std::string_view kForm = "00/00/0000 00:00:00";
  if (text.size() != kForm.size()) return std::nullopt;
  for (size_t i = 0; i < kForm.size(); ++i) {
    // A '0' in the form stands for any digit; every other character must match exactly.
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  // Relies on the check above: the characters are known to be digits, and at most four are read,
  // so v cannot overflow.
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  int month = num(0, 2), day = num(3, 2), year = num(6, 4);
  int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  // ymd.ok() knows month lengths and leap years: 02/29/2024 passes, 02/29/2023 does not. A leap
  // second, 60, is refused.
  if (year < 1 || !ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  sys_days days{ymd};
  std::tm out{};
  out.tm_year = year - 1900;
  out.tm_mon = month - 1;
  out.tm_mday = day;
  out.tm_hour = hour;
  out.tm_min = minute;
  out.tm_sec = second;
  out.tm_wday = static_cast<int>(weekday{days}.c_encoding());
  // Days since 1 January, counted from 0: 1 February gives 31.
  out.tm_yday = (days - sys_days{year_month_day{ymd.year(), January, std::chrono::day{1}}}).count();
  // Negative means unknown, so mktime works out for itself whether summer time applies.
  out.tm_isdst = -1;
  return out;
}

// Each word gets the next splitmix64 output. Successive outputs differ, so even seed 0 cannot
// leave the state all zero, from which next() would return 0 for ever.
void Random::seed(uint64_t seed) {
  uint64_t x = seed;
  for (uint64_t& w : s_) w = splitmix64(x);
}

// One step of xoshiro256**. The result and t use s_[1] before it changes, and the xors build on
// each other, so reordering the lines would change the sequence a seed gives.
uint64_t Random::next() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

float Random::range(float lo, float hi) {
  // 24 random bits over 2^24 - 1 steps reach both ends. The sum is done in double, which every
  // IEEE platform rounds alike, so a seed gives the same floats everywhere.
  const double u = static_cast<double>(next() >> 40) / 16777215.0;
  const double v = static_cast<double>(lo) + (static_cast<double>(hi) - static_cast<double>(lo)) * u;
  float f = static_cast<float>(v);
  // lo may be above hi: range(5, 2) runs from 5 down to 2. The ends are sorted here so the clamp
  // works either way, should rounding carry the value past one.
  const float low = lo < hi ? lo : hi;
  const float high = lo < hi ? hi : lo;
  if (f < low) f = low;
  if (f > high) f = high;
  return f;
}

int Random::rangeInt(int loInclusive, int hiExclusive) {
  // An empty range returns without drawing, so the generator's sequence does not move on.
  if (hiExclusive <= loInclusive) return loInclusive;
  // Widened to 64 bits before subtracting, since the distance between two ints may not fit in an
  // int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - loInclusive);
  // Lemire's multiply-and-reject: unbiased, one multiplication in nearly every draw.
  __extension__ typedef unsigned __int128 u128;
  // The high 64 bits of the product are the offset, 0 to span - 1. For rangeInt(1, 7) span is 6; a
  // draw of 2^63 + 1 gives 3 * 2^64 + 6, so the offset is 3 and the result 4.
  u128 m = static_cast<u128>(next()) * span;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < span) {
    // The unsigned 0 - span wraps, making this 2^64 mod span: 4 for a span of 6, so low parts 0 to
    // 3 are drawn again. The threshold is always below span, so the outer test skips the division
    // for most draws.
    const uint64_t threshold = (0 - span) % span;
    while (low < threshold) {
      m = static_cast<u128>(next()) * span;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(loInclusive) + static_cast<int64_t>(m >> 64));
}

Random& random() {
  // Seeded on first use, which is when BRIMLET_SEED is read; seedRandom() replaces that state
  // afterwards.
  static Random r(initialSeed());
  return r;
}

void seedRandom(uint64_t seed) { random().seed(seed); }

}  // namespace brim::device
