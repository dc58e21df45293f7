/*
 * Finds the game's folders and reads and writes whole files in one go. Each folder query tries an
 * override first, then the environment, then a default; the three per-user folders share
 * xdgFolder(), which also creates them, while assetsFolder() looks beside the running binary
 * instead. The overrides are the shared state for folders and sit behind one mutex. Folders are
 * worked out afresh on each call, so a changed override or variable takes effect at the next
 * query. Text resources combine the assets folder with readText(), and writeText() goes through a
 * temporary file and a rename.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/log.h"

#ifndef BRIMLET_ASSET_DIR
// Used when the build defines no folder. It is a relative path, so it then depends on the working
// directory.
#define BRIMLET_ASSET_DIR "assets"
#endif

namespace brim::files {
namespace fs = std::filesystem;
namespace {

// An empty path means that no override is set. The mutex guards all four.
struct Overrides {
  std::mutex mutex;
  fs::path data, cache, config, assets;
};

Overrides& overrides() {
  // Built on first use, so it is ready even for callers that run during static initialisation, and
  // C++ makes that first use thread-safe.
  static Overrides o;
  return o;
}

// Returns a copy, so the caller can use the path after the lock is released. The member pointer
// picks which of the four to read.
fs::path overrideOf(fs::path Overrides::*which) {
  Overrides& o = overrides();
  std::lock_guard lock(o.mutex);
  return o.*which;
}

void setOverride(fs::path Overrides::*which, const fs::path& folder) {
  Overrides& o = overrides();
  std::lock_guard lock(o.mutex);
  o.*which = folder;
}

// An environment variable's value, or empty when unset or empty.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return v ? std::string(v) : std::string();
}

// The user's home folder: $HOME, else the password database, else a per-user temp folder.
fs::path homeFolder() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  // The strings in pw point into this buffer, so it must stay alive until pw_dir has been copied
  // into the returned path.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both are tested.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / ("brimlet-home-" + std::to_string(getuid()));
}

// Resolves one per-user folder by the XDG rules: our own variable, then the XDG variable (only
// an absolute path counts, as the XDG base directory rules say), then the default under home.
fs::path xdgFolder(fs::path Overrides::*which, const char* ownVar, const char* xdgVar,
                   const char* homeDefault) {
  // The own variable is taken as it stands, while the others get "brimlet" appended:
  // XDG_DATA_HOME=/x/data gives /x/data/brimlet, and a relative value such as "data" is passed
  // over for the default under home.
  fs::path folder = overrideOf(which);
  if (folder.empty()) {
    std::string own = env(ownVar);
    if (!own.empty()) {
      folder = own;
    } else {
      std::string xdg = env(xdgVar);
      if (!xdg.empty() && fs::path(xdg).is_absolute()) {
        folder = fs::path(xdg) / "brimlet";
      } else {
        folder = homeFolder() / homeDefault / "brimlet";
      }
    }
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    // Failure is only logged and the path is still returned, so callers must cope with a folder
    // that does not exist.
    if (ec) log::warn("files: could not create folder " + folder.string() + ": " + ec.message());
  }
  return folder;
}

// Call this straight after the failure, before another call can change errno.
std::string errnoText() { return std::strerror(errno); }

// Writes all of `data` to `fd`, retrying after interruptions and short writes.
bool writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves on by what was taken: 4096 of 10000 bytes leaves 5904 for the next
    // round.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Flushes a folder's entry list, so a rename inside it survives a power loss.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the rename has already happened, so a failure here is not reported.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path dataFolder() {
  return xdgFolder(&Overrides::data, "BRIMLET_DATA_DIR", "XDG_DATA_HOME", ".local/share");
}

fs::path cacheFolder() {
  return xdgFolder(&Overrides::cache, "BRIMLET_CACHE_DIR", "XDG_CACHE_HOME", ".cache");
}

fs::path configFolder() {
  return xdgFolder(&Overrides::config, "BRIMLET_CONFIG_DIR", "XDG_CONFIG_HOME", ".config");
}

fs::path assetsFolder() {
  fs::path folder = overrideOf(&Overrides::assets);
  if (!folder.empty()) return folder;
  std::string own = env("BRIMLET_ASSETS");
  if (!own.empty()) return own;
  // An installed game: <prefix>/bin/brimlet finds <prefix>/share/brimlet.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // /usr/bin/brimlet leads to /usr/share/brimlet. The test for Resources inside it keeps a
    // folder without packaged resources from being chosen.
    fs::path installed = exe.parent_path().parent_path() / "share" / "brimlet";
    if (fs::is_directory(installed / "Resources", ec)) return installed;
  }
  return BRIMLET_ASSET_DIR;
}

void setDataFolder(const fs::path& folder) { setOverride(&Overrides::data, folder); }
void setCacheFolder(const fs::path& folder) { setOverride(&Overrides::cache, folder); }
void setConfigFolder(const fs::path& folder) { setOverride(&Overrides::config, folder); }
void setAssetsFolder(const fs::path& folder) { setOverride(&Overrides::assets, folder); }

void resetFolders() {
  Overrides& o = overrides();
  std::lock_guard lock(o.mutex);
  o.data.clear();
  o.cache.clear();
  o.config.clear();
  o.assets.clear();
}

std::optional<std::string> readText(const fs::path& file) { return readText(file, SIZE_MAX); }

std::optional<std::string> readText(const fs::path& file, std::size_t maxBytes, ReadError* error) {
  // Fills in the reason when the caller asked for one and returns nothing, so each failure below
  // is a single return.
  auto refuse = [&](std::string why, bool missing = false) -> std::optional<std::string> {
    if (error) *error = {missing, std::move(why)};
    return std::nullopt;
  };
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever if none comes.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the message could change errno. ENOTDIR also counts as
    // missing: part of the path is a file where a folder was needed.
    int e = errno;
    return refuse(std::string("it cannot be opened: ") + std::strerror(e), e == ENOENT || e == ENOTDIR);
  }
  struct stat st{};
  // Checks the open descriptor and not the path, so the file examined is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("it is not a regular file");
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return refuse("it is " + std::to_string(st.st_size) + " bytes long, more than " +
                  std::to_string(maxBytes));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string out;
  // The size is only a hint for the buffer. Some files, such as those in /proc, report 0 and still
  // have content, so the loop reads until the end.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Taken before logging and closing, either of which may change errno.
      std::string why = errnoText();
      log::warn("files: could not read " + file.string() + ": " + why);
      ::close(fd);
      return refuse("it cannot be read: " + why);
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
      ::close(fd);
      return refuse("it is more than " + std::to_string(maxBytes) + " bytes long");
    }
    // The check above keeps out.size() within maxBytes, so its subtraction cannot wrap. With a
    // limit of 100 and 90 bytes held, a read of 20 is refused.
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

bool writeText(const fs::path& file, std::string_view content) {
  static std::atomic<unsigned> counter{0};
  const fs::path target = file;
  fs::path folder = target.parent_path();
  // A bare file name has no parent path, so the current folder is named for the temporary file and
  // the folder flush.
  if (folder.empty()) folder = ".";
  if (target.filename().empty()) {
    log::error("files: could not write " + target.string() + ": not a file name");
    return false;
  }
  std::error_code ec;
  // The error is not examined here; if the folder is still absent, the open below fails and
  // reports it.
  fs::create_directories(folder, ec);

  // The temporary file lives in the same folder, so the rename stays on one file system.
  const std::string name = target.filename().string();
  // The process id keeps processes apart and the counter keeps threads and repeated writes apart.
  fs::path tmp = folder / ("." + name + ".tmp-" + std::to_string(getpid()) +
                           "-" + std::to_string(counter.fetch_add(1)));
  // O_EXCL makes the open fail if the name exists, so another file is never overwritten. The
  // process's umask narrows the 0666 mode.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    log::error("files: could not write " + target.string() + ": " + errnoText());
    return false;
  }
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete data.
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  std::string why = ok ? std::string() : errnoText();
  // The descriptor is closed on failure too, but an earlier error keeps its message.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errnoText();
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    why = errnoText();
  }
  // Only a failed write has a temporary file to remove; after a successful rename that name no
  // longer exists.
  if (!ok) {
    ::unlink(tmp.c_str());
    log::error("files: could not write " + target.string() + ": " + why);
    return false;
  }
  syncFolder(folder);
  return true;
}

bool isSafeResourceName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  // Refuses two dots anywhere, so "a..b" is turned down as well, while "fonts/list" passes.
  if (name.find("..") != std::string_view::npos) return false;
  if (name.front() == '/') return false;
  return !fs::path(std::string(name)).is_absolute();
}

std::optional<std::string> loadTextResource(std::string_view name) {
  if (!isSafeResourceName(name)) {
    log::warn("files: refused resource name");
    return std::nullopt;
  }
  const fs::path folder = assetsFolder() / "Resources";
  // The order decides when several files match: with both menu.json and menu.txt present, "menu"
  // gives the JSON file.
  for (const char* ending : {".json", ".txt", ""}) {
    fs::path candidate = folder / (std::string(name) + ending);
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return readText(candidate);
  }
  return std::nullopt;
}

}  // namespace brim::files
