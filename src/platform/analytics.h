// The analytics SDK: its initialisation and the progression events (a level started, a level
// completed).
//
// Backed by a JSON-lines file of our own, files::dataFolder()/"analytics.jsonl": every event is
// one line appended to it, e.g.
//   {"event":"progression","status":"Complete","progression01":"1.0.0","progression02":"12","score":3,"time":"2025-03-07T10:15:00Z"}
// The initialisation writes {"event":"initialize",...}. Like the SDK, events sent before the
// initialisation are dropped with a warning. A file that cannot be written gives one warning per
// failed event; the game goes on. Main thread.
#pragma once

#include <filesystem>
#include <string>

namespace brim::analytics {

/// Status of a progression event.
enum class ProgressionStatus { Start, Complete, Fail };

/// Log line (prefix) of an event sent before the initialisation.
inline constexpr const char* kNotInitializedLog = "Analytics: not initialised; event dropped: ";
/// Log line (prefix) when the events file cannot be written.
inline constexpr const char* kWriteFailedLog = "Analytics: cannot write the events file ";

/// Initialises the SDK (no arguments: its settings are its own) and records it.
void initialize();
/// Whether initialize() ran in this process (since the last reset()).
bool initialized();
/// Sends a progression event with two progression names and a score.
void progressionEvent(ProgressionStatus status, const std::string& progression01,
                      const std::string& progression02, int score = 0);
/// The events file.
std::filesystem::path eventsFile();
/// Forgets the initialisation, as a new run of the game would (tests).
void reset();

}  // namespace brim::analytics
