// The game's log: three levels, written to standard error and to a log file.
//
// Every failure the game survives (a failed request, a broken file, an unusable reply) leaves one
// line here with a fixed text. Tests capture the lines with `log::Capture`.
// Thread-safe: worker threads may log too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brim::log {

/// Severity of a log line.
enum class Level { Info, Warning, Error };

/// One captured line: its level and its text exactly as the caller wrote it.
struct Line {
  Level level;  ///< its severity
  std::string text;  ///< the text as written
};

/// Writes one line at the given level.
void write(Level level, std::string_view text);
/// Writes an information line.
inline void info(std::string_view text) { write(Level::Info, text); }
/// Writes a warning line.
inline void warn(std::string_view text) { write(Level::Warning, text); }
/// Writes an error line.
inline void error(std::string_view text) { write(Level::Error, text); }

/// Also appends every line to this file (created if missing); an empty path stops file logging.
void setFile(const std::filesystem::path& path);
/// Turns writing to standard error on or off (tools that print their own output turn it off).
void setStderr(bool on);

/// Collects every line written while it lives (captures nest; each sees all lines).
class Capture {
 public:
  /// Starts collecting.
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  /// All lines captured so far.
  std::vector<Line> lines() const;
  /// Whether a line with exactly this text was written.
  bool has(std::string_view text) const;
  /// Whether some line contains this text.
  bool contains(std::string_view fragment) const;
  /// Drops the lines captured so far.
  void clear();

 private:
  friend void write(Level, std::string_view);
  std::vector<Line> lines_;
};

}  // namespace brim::log
