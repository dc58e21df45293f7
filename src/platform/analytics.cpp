/*
 * Turns analytics calls into events and appends each as one JSON line to the events file. Both the
 * initialisation and the progression calls end in append(), which stamps the UTC time and opens
 * the file for that one line. A process-wide flag gates progression events: until initialize() has
 * set it, they go to the log instead.
 */
#include "platform/analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"

namespace brim::analytics {
namespace {

bool initialised = false;

// One line of the events file.
struct Event {
  std::string event{};
  std::string status{};
  std::string progression01{};
  std::string progression02{};
  int score = 0;
  std::string time{};
  template <class V>
  void fields(V& v) {
    v("event", event);
    v("status", status);
    v("progression01", progression01);
    v("progression02", progression02);
    v("score", score);
    v("time", time);
  }
};

// The event's moment in UTC, ISO 8601.
std::string utcNow() {
  std::time_t t = std::chrono::system_clock::to_time_t(device::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

const char* statusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "Start";
}

void append(Event e) {
  e.time = utcNow();
  std::filesystem::path path = eventsFile();
  // Append mode keeps the lines of earlier runs.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (out) out << toJson(e) << '\n';
  // A file that did not open skips the write and still lands here.
  if (!out) log::warn(std::string(kWriteFailedLog) + path.string());
}

}  // namespace

void initialize() {
  // Set before the write, so an unwritable file does not block later events.
  initialised = true;
  append(Event{.event = "initialize"});
}

bool initialized() { return initialised; }

void progressionEvent(ProgressionStatus status, const std::string& progression01, const std::string& progression02,
                      int score) {
  // Built before the check because the warning prints it; its time is still empty there.
  Event e{.event = "progression", .status = statusName(status), .progression01 = progression01,
          .progression02 = progression02, .score = score};
  if (!initialised) {
    log::warn(std::string(kNotInitializedLog) + toJson(e));
    return;
  }
  append(std::move(e));
}

std::filesystem::path eventsFile() { return files::dataFolder() / "analytics.jsonl"; }

void reset() { initialised = false; }

}  // namespace brim::analytics
