// How a tool ends on Ctrl-C (SIGINT) or SIGTERM: its child processes are stopped, the temporary
// folders it made are removed, and it exits with 130 or 143 (128 + the signal), as shells expect.
//
// Installed once by `brimlet <command>` before the command runs; the game itself keeps SDL's own
// handling (a quit event). The handlers are installed before SDL starts, so SDL leaves them alone
// (it only takes signals that still have their default action). Everything the handler does is
// safe in a signal handler: it signals and reaps the registered children, removes the registered
// folders with plain system calls, and exits without running destructors.
//
// Notes: registration is lock-free and safe from any thread. A forked child calls forkedChild()
// first, so that it neither stops its siblings nor removes its parent's folders.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace brim::tool_signals {

/// Installs the SIGINT and SIGTERM handlers (once; later calls do nothing).
void install();
/// Whether install() ran in this process.
bool installed();

/// A child process to stop (SIGTERM, then reaped) when the tool is stopped.
void registerChild(pid_t pid);
/// The child has ended or been reaped: no longer stopped by the handler.
void forgetChild(pid_t pid);

/// A folder to remove, with all it holds, when the tool is stopped.
void registerFolder(const std::string& path);
/// The folder is gone or kept on purpose: no longer removed by the handler.
void forgetFolder(const std::string& path);

/// In a freshly forked child: forgets the parent's children and folders (the child registers its
/// own).
void forkedChild();

/// Holds SIGINT and SIGTERM back for its lifetime (they arrive when it goes), so that making a
/// folder or a child and registering it cannot be split by a stop.
class HoldStop {
 public:
  HoldStop();
  ~HoldStop();
  HoldStop(const HoldStop&) = delete;
  HoldStop& operator=(const HoldStop&) = delete;

 private:
  sigset_t old_;
};

/// Removes `path` and everything under it with system calls only (what the handler uses); true
/// when nothing is left. Symbolic links are removed, never followed.
bool removeTree(const char* path);

}  // namespace brim::tool_signals
