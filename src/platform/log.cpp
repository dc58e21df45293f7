/*
 * Sends each line to the live captures, then to standard error, then to an optional file. One
 * mutex guards the capture list, the output settings and the lines inside each capture. That
 * shared state sits in function-local statics, built on first use, so logging works even during
 * static initialisation. The mutex is not recursive: code that holds it must not log.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace brim::log {
namespace {

std::mutex& mutex() {
  static std::mutex m;
  return m;
}
std::vector<Capture*>& captures() {
  static std::vector<Capture*> c;
  return c;
}
std::ofstream& file() {
  static std::ofstream f;
  return f;
}
bool& toStderr() {
  static bool on = true;
  return on;
}

const char* prefix(Level level) {
  switch (level) {
    case Level::Info: return "[info] ";
    case Level::Warning: return "[warn] ";
    case Level::Error: return "[error] ";
  }
  return "";
}

}  // namespace

void write(Level level, std::string_view text) {
  std::lock_guard lock(mutex());
  for (Capture* c : captures()) c->lines_.push_back({level, std::string(text)});
  if (toStderr()) {
    // A string_view need not end in a zero byte, so its length goes in as the precision.
    std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
  }
  if (file().is_open()) {
    file() << prefix(level) << text << '\n';
    file().flush();
  }
}

void setFile(const std::filesystem::path& path) {
  std::lock_guard lock(mutex());
  file().close();
  if (path.empty()) return;
  // A directory error is dropped here; if the open then fails, write() skips the file.
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  file().open(path, std::ios::app);
}

void setStderr(bool on) {
  std::lock_guard lock(mutex());
  toStderr() = on;
}

Capture::Capture() {
  std::lock_guard lock(mutex());
  captures().push_back(this);
}

Capture::~Capture() {
  std::lock_guard lock(mutex());
  auto& c = captures();
  // Removes by value, so captures may end in any order.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<Line> Capture::lines() const {
  // The copy is made under the lock, so callers can read it while other threads log.
  std::lock_guard lock(mutex());
  return lines_;
}

bool Capture::has(std::string_view text) const {
  std::lock_guard lock(mutex());
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

bool Capture::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex());
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

void Capture::clear() {
  std::lock_guard lock(mutex());
  lines_.clear();
}

}  // namespace brim::log
