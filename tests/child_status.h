// Runs a piece of test code in a forked child and reports how it ended, so a test can show that a
// call returns at all (a read that waits on a named pipe would hang the test otherwise).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace brim::test {

/// `body`'s exit status in a child process, or -1 when it is still running after `seconds` (it is
/// then killed); -2 when no child could be forked, -3 when it ended by a signal.
inline int exitStatusWithin(double seconds, const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  if (pid < 0) return -2;
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

}  // namespace brim::test
