// Device services: the unique device identifier, the application's version text, opening an
// address in the desktop's browser or mail program, the local clock and its date text, and
// uniform random numbers.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brim::device {

/// The device's identifier, stable per install: 32 lowercase hex digits (128 random bits)
/// made once and kept in files::dataFolder()/"device-id". Re-read when the data folder changes.
std::string uniqueId();
/// Forgets the identifier held in memory, as a restart of the game would (tests).
void forgetUniqueId();

/// The application's version text, e.g. "1.0.0".
std::string appVersion();

/// Opens an address with the desktop opener (xdg-open, started directly without a shell).
/// Only "http://", "https://" and "mailto:" addresses made of plain URL characters are
/// accepted: no spaces, control characters, quotes or shell characters (` $ ; | < > \ ' ").
/// Returns false, with a log line, when the address is refused or the opener cannot start;
/// true once the opener has started (what it does next is its own business).
bool openUrl(std::string_view url);
/// Whether openUrl would accept the address.
bool isOpenableUrl(std::string_view url);
/// Replaces starting the opener (tests): the hook gets each accepted address and its result is
/// openUrl's. An empty function restores the real opener.
void setOpenUrlHook(std::function<bool(std::string_view)> hook);
/// Opens a local file or folder with the desktop opener (xdg-open, started directly without a
/// shell). Only an absolute path to an existing regular file or folder is opened; false, with a
/// log line, otherwise or when the opener cannot start.
bool openPath(const std::filesystem::path& path);
/// Starts a desktop program found on PATH (argv[0]) with these arguments, directly without a
/// shell, reading nothing; it is reaped in the background. False, with a log line, when it
/// cannot start; true once it has started.
bool startProgram(const std::vector<std::string>& argv);
/// Replaces starting programs (tests): the hook gets each argument list that startProgram,
/// openPath or openUrl (without its own hook) would start; its result is theirs. An empty
/// function restores the real start.
void setStartProgramHook(std::function<bool(const std::vector<std::string>&)> hook);

/// The wall clock, or the override while one is set.
std::chrono::system_clock::time_point now();
/// Fixes the clock at a moment (tests); std::nullopt goes back to the real clock.
void setClockOverride(std::optional<std::chrono::system_clock::time_point> at);
/// The local calendar date and time of a moment, in the device's time zone.
std::tm localDate(std::chrono::system_clock::time_point at);
/// A local date and time in the neutral locale's general form, "MM/dd/yyyy HH:mm:ss"
/// (e.g. "03/07/2025 00:00:00"), as the daily check stores it.
std::string dateTimeText(const std::tm& local);
/// Reads dateTimeText's form back (fields checked, day checked against the month); nothing
/// when the text has another form.
std::optional<std::tm> parseDateTimeText(std::string_view text);

/// Uniform random numbers from a small generator of our own (xoshiro256** seeded through
/// splitmix64), so a seed gives the same numbers with every compiler and standard library.
class Random {
 public:
  /// A generator started from `seed`.
  explicit Random(uint64_t seed = 0x5eed) { this->seed(seed); }
  /// Restarts the sequence from a seed.
  void seed(uint64_t seed);
  /// A float between lo and hi, both ends included (either order).
  float range(float lo, float hi);
  /// An integer in [loInclusive, hiExclusive); loInclusive when the range is empty.
  int rangeInt(int loInclusive, int hiExclusive);
  /// The next raw 64 bits.
  uint64_t next();

 private:
  uint64_t s_[4];
};

/// The process's generator. Seeded from BRIMLET_SEED when that is set (a decimal or 0x number),
/// else from the system's entropy, so each run of the game differs unless asked not to.
Random& random();
/// Reseeds the process's generator (headless runs and tests).
void seedRandom(uint64_t seed);

}  // namespace brim::device
