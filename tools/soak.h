// The soak run: level after level loaded and played by its hint in one process, one engine, the
// way a long session plays, watching the process's memory and the slowest frame.
//
//   brimlet soak [--levels A-B] [--cycles N] [--db FILE] [--no-play]
//
// Plays levels A to B (all by default) N times over (once by default), each a fresh load of the
// level scene from the data holder's `currentLevel`, as the next-level command does. It prints
// one line per ten loads and a closing JSON line: loads, wins, the resident memory after the
// first ten loads and at the end, the peak, and the slowest frame with its level. Memory that
// grows from load to load shows as a last figure well above the tenth. With --no-play each level
// is only loaded and given a few frames. Exit status 0 when it ran, 2 for bad arguments.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace brim::cli {
struct Command;
}

namespace brim {

/// What a soak run plays.
struct SoakDef {
  int first = 1;                        ///< first level (1-based)
  int last = 0;                         ///< last level; 0: the database's last
  int cycles = 1;                       ///< times over the range
  bool play = true;                     ///< draw each level's hint and run to the outcome
  std::optional<std::string> database{};  ///< level database text; none: the built-in one
};

/// What a soak run saw.
struct SoakResult {
  int loads = 0;              ///< level scene loads
  int won = 0;                ///< levels won by their hint
  long rssAfter10KiB = 0;     ///< resident memory after the tenth load (or the last, when fewer)
  long rssLastKiB = 0;        ///< resident memory at the end
  long peakRssKiB = 0;        ///< the process's peak resident memory
  double slowestFrameMs = 0;  ///< the longest frame, wall-clock milliseconds
  int slowestLevel = 0;       ///< the level being played in that frame
  std::string error;          ///< why it could not run (empty when it ran)
  /// The closing JSON line.
  std::string json() const;
};

/// The process's resident memory now and at its peak, KiB (from /proc/self/status).
void residentMemory(long& nowKiB, long& peakKiB);

/// Runs a soak; `onLoad` sees each load's number, level and resident memory (KiB).
SoakResult runSoak(const SoakDef& def, const std::function<void(int load, int level, long rssKiB)>& onLoad = {});

/// The `brimlet soak` sub-command.
cli::Command soakCommand();

}  // namespace brim
