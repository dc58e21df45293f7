#include "tools/signals.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace brim::tool_signals {
namespace {

// Fixed tables: the handler may not allocate. A tool runs a few children (one per job) and makes a
// folder or two per process.
constexpr int kMaxChildren = 256;
constexpr int kMaxFolders = 16;
constexpr std::size_t kMaxPath = 4096;

std::atomic<pid_t> children[kMaxChildren];
struct Folder {
  std::atomic<int> state{0};  // 0 free, 1 being written, 2 registered
  char path[kMaxPath];
};
Folder folders[kMaxFolders];
std::atomic<bool> installedFlag{false};

// Removes the entry `name` of the folder `parent`, and everything under it when it is a folder.
bool removeAt(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  if (depth > 64) return false;
  int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(8) char buf[8192];
  bool ok = true;
  for (;;) {
    long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      struct Entry {
        ino64_t ino;
        off64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      auto* e = reinterpret_cast<Entry*>(buf + off);
      off += e->reclen;
      if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
      ok = removeAt(dir, e->name, depth + 1) && ok;
    }
  }
  ::close(dir);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

void onStop(int sig) {
  // Stop the children first: they remove their own folders on SIGTERM.
  for (auto& c : children) {
    pid_t pid = c.load();
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  for (auto& c : children) {
    pid_t pid = c.exchange(0);
    if (pid <= 0) continue;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (Folder& f : folders)
    if (f.state.load() == 2) removeTree(f.path);
  ::_exit(128 + sig);
}

}  // namespace

void install() {
  if (installedFlag.exchange(true)) return;
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  // The other signal waits while one is handled, so the clean-up runs once.
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

bool installed() { return installedFlag.load(); }

void registerChild(pid_t pid) {
  for (auto& c : children) {
    pid_t free = 0;
    if (c.compare_exchange_strong(free, pid)) return;
  }
}

void forgetChild(pid_t pid) {
  for (auto& c : children) {
    pid_t mine = pid;
    if (c.compare_exchange_strong(mine, 0)) return;
  }
}

void registerFolder(const std::string& path) {
  if (path.empty() || path.size() >= kMaxPath) return;
  for (Folder& f : folders) {
    int free = 0;
    if (!f.state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(f.path, path.c_str(), path.size() + 1);
    f.state.store(2);
    return;
  }
}

void forgetFolder(const std::string& path) {
  for (Folder& f : folders) {
    int registered = 2;
    if (f.state.load() == 2 && path == f.path && f.state.compare_exchange_strong(registered, 1)) {
      f.state.store(0);
      return;
    }
  }
}

void forkedChild() {
  for (auto& c : children) c.store(0);
  for (Folder& f : folders) f.state.store(0);
}

bool removeTree(const char* path) { return removeAt(AT_FDCWD, path, 0); }

HoldStop::HoldStop() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop, &old_);
}

HoldStop::~HoldStop() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace brim::tool_signals
