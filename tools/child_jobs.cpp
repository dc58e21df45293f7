/*
 * Runs jobs in forked processes and collects the text of each over its own pipe. runInChildren
 * fills the free slots through spawn, then polls the pipes, gathers what arrives in each Child and
 * passes it to finish once its pipe reaches end of file. finish reaps the process and turns the
 * text, the exit status and the late mark into a ChildResult. Deadlines are kept by the same loop:
 * SIGKILL closes the child's pipe, so a stopped child ends on the same path as the others.
 */
#include "tools/child_jobs.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/log.h"
#include "tools/signals.h"

namespace brim {

namespace {

struct Child {
  pid_t pid = -1;
  int fd = -1;
  int job = 0;
  std::string out;
  std::chrono::steady_clock::time_point deadline;  // real time after which it is stopped
  bool late = false;                               // stopped at its deadline
};

// A pipe may take only part of the text, so the loop goes on from where the last write ended. An
// interrupted write is retried; on another failure the rest is dropped, and the parent then finds
// no closing newline.
void writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool spawn(int job, const std::function<std::string(int)>& work, Child& child) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  // Registered before a stop can come in, so Ctrl-C or SIGTERM stops the child too.
  std::optional<tool_signals::HoldStop> hold(std::in_place);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    tool_signals::forkedChild();
    hold.reset();
    ::close(fds[0]);
    log::setStderr(false);
    // The added newline tells finish that the text is whole; a child killed halfway through leaves
    // it out.
    writeAll(fds[1], work(job) + "\n");
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  tool_signals::registerChild(pid);
  hold.reset();
  child = Child{pid, fds[0], job, {}, {}, false};
  return true;
}

ChildResult finish(Child& child, float jobSeconds) {
  ::close(child.fd);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  tool_signals::forgetChild(child.pid);
  ChildResult r;
  r.job = child.job;
  std::string line = child.out;
  const bool complete = !line.empty() && line.back() == '\n';
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Tested before the late mark: a child that wrote its line and exited with 0 just before the
  // SIGKILL still counts as ok.
  if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    r.ok = true;
    r.line = std::move(line);
  } else if (child.late) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "ran past the real-time limit of %g s", static_cast<double>(jobSeconds));
    r.reason = buf;
    r.late = true;
  } else if (WIFSIGNALED(status)) {
    r.reason = "the game crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  } else {
    r.reason = "the game ended without a verdict (exit status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }
  return r;
}

}  // namespace

int coreCount() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

void runInChildren(const std::vector<int>& jobList, int jobs, const std::function<std::string(int)>& work,
                   const std::function<void(const ChildResult&)>& onResult, float jobSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(jobSeconds));
  const int slots = std::max(1, jobs > 0 ? jobs : coreCount());
  std::vector<Child> running;
  std::size_t next = 0;
  while (next < jobList.size() || !running.empty()) {
    while (next < jobList.size() && static_cast<int>(running.size()) < slots) {
      Child c;
      int job = jobList[next++];
      if (spawn(job, work, c)) {
        c.deadline = jobSeconds > 0 ? Clock::now() + limit : Clock::time_point::max();
        running.push_back(std::move(c));
      } else {
        // No process to spare: run it here.
        onResult(ChildResult{job, true, work(job), {}, false});
      }
    }
    // Nothing is running here when the last jobs ran in this process; a poll without descriptors
    // or a deadline would block for ever.
    if (running.empty()) continue;
    // A child past its deadline is stopped, instead of holding up the rest for ever; its pipe
    // closes, which the poll sees. The poll wakes up by the nearest deadline.
    const auto now = Clock::now();
    auto nearest = Clock::time_point::max();
    for (Child& c : running) {
      if (!c.late && c.deadline <= now) {
        c.late = true;
        ::kill(c.pid, SIGKILL);
      }
      nearest = std::min(nearest, c.deadline);
    }
    int timeout = -1;
    if (nearest != Clock::time_point::max()) {
      // The cast cuts off part milliseconds, so 1 is added to wake after the deadline and not just
      // before it: 2.4 ms left gives 3. A deadline already past gives 1 ms, and a far one at most
      // 60 s, after which the loop works it out again.
      const long long waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - now).count() + 1;
      timeout = static_cast<int>(std::clamp<long long>(waitMs, 1, 60 * 1000));
    }
    std::vector<pollfd> fds;
    for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Going backwards keeps fds[i] matched with running[i]: an erase shifts only entries already
    // visited.
    for (std::size_t i = running.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(running[i].fd, buf, sizeof buf);
      if (n > 0) {
        running[i].out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      onResult(finish(running[i], jobSeconds));
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

}  // namespace brim
