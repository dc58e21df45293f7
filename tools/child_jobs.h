// Independent headless games in forked child processes, a few at a time.
//
// Each job is a number (a level); a child runs `work(job)` and writes the text it returns (one
// line, no newline inside) to a pipe. The parent keeps `jobs` children running, reads their
// lines as they come and hands each to `onResult` in the order they finish. A child that dies
// without a line is reported with `ok` false and the reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brim {

/// What one child reported.
struct ChildResult {
  int job = 0;         ///< the job it ran
  bool ok = false;     ///< whether it wrote its line and exited
  std::string line;    ///< its line (without the newline) when ok
  std::string reason;  ///< why not, when not ok ("the game crashed (signal 11)")
  bool late = false;   ///< stopped at its real-time limit
};

/// Runs `work` for each job, `jobs` children at a time (the number of cores when 0 or less);
/// when no child can be forked the job runs in this process. Calls `onResult` on this thread.
/// A child still running `jobSeconds` of real time after its start (when above 0) is stopped and
/// reported with the reason "ran past the real-time limit of N s"; jobs run in this process have
/// no limit.
void runInChildren(const std::vector<int>& jobList, int jobs, const std::function<std::string(int)>& work,
                   const std::function<void(const ChildResult&)>& onResult, float jobSeconds = 0);

/// The number of cores online (at least 1).
int coreCount();

}  // namespace brim
