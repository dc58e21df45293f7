// Files and folders: the per-user data, cache and config folders, the packaged assets folder,
// whole-file reads, atomic whole-file writes and the packaged text resources.
//
// Folders follow the XDG rules on Linux. Each can be pointed elsewhere by an environment
// variable (BRIMLET_DATA_DIR, BRIMLET_CACHE_DIR, BRIMLET_CONFIG_DIR, BRIMLET_ASSETS) and, for
// tests, by a setter that wins over the environment. The data, cache and config folders are
// created when they are asked for. Thread-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brim::files {

/// The persistent per-user folder: BRIMLET_DATA_DIR, else $XDG_DATA_HOME/brimlet, else
/// $HOME/.local/share/brimlet. Created on first use.
std::filesystem::path dataFolder();
/// The temporary cache folder: BRIMLET_CACHE_DIR, else $XDG_CACHE_HOME/brimlet, else
/// $HOME/.cache/brimlet. Created on first use.
std::filesystem::path cacheFolder();
/// The configuration folder: BRIMLET_CONFIG_DIR, else $XDG_CONFIG_HOME/brimlet, else
/// $HOME/.config/brimlet. Created on first use.
std::filesystem::path configFolder();
/// The packaged assets folder: BRIMLET_ASSETS, else share/brimlet beside the bin/ folder of an
/// installed binary, else the folder the build was made with (the source tree).
std::filesystem::path assetsFolder();

/// Test overrides: each wins over the environment until resetFolders(). An empty path clears
/// that one override.
void setDataFolder(const std::filesystem::path& folder);
/// Overrides the cache folder (see above).
void setCacheFolder(const std::filesystem::path& folder);
/// Overrides the config folder (see above).
void setConfigFolder(const std::filesystem::path& folder);
/// Overrides the assets folder (see above).
void setAssetsFolder(const std::filesystem::path& folder);
/// Drops every override: the folders come from the environment again.
void resetFolders();

/// Why readText gave nothing.
struct ReadError {
  bool missing = false;  ///< there is no file at the path
  std::string why;       ///< what was wrong ("it is not a regular file", "it is larger than ...")
};

/// The whole content of a regular file, bytes as they are; nothing when it cannot be read.
/// Anything but a regular file (a named pipe, a device, a folder) is refused without waiting on
/// it. A missing file is not logged (callers log with their own texts).
std::optional<std::string> readText(const std::filesystem::path& file);
/// The same, refusing a file longer than `maxBytes` before reading it; `error` (when given) says
/// why nothing was read.
std::optional<std::string> readText(const std::filesystem::path& file, std::size_t maxBytes,
                                    ReadError* error = nullptr);

/// Replaces the file's content atomically: a temporary file beside it is written, flushed to
/// disk and renamed over the target, so a reader or a crash sees either the old or the new
/// content, never a mix. Creates missing parent folders. Returns false, with a log line, on
/// failure (the old content then stays).
bool writeText(const std::filesystem::path& file, std::string_view content);

/// The packaged text resource `name`: assetsFolder()/"Resources"/name with the first of the
/// endings ".json", ".txt", "" that names a regular file. Nothing when absent, and nothing
/// (with a warning) for a name that could leave the folder: empty, absolute, containing ".."
/// or a NUL character.
std::optional<std::string> loadTextResource(std::string_view name);

/// Whether `name` is a resource name that stays inside the resources folder (see above).
bool isSafeResourceName(std::string_view name);

}  // namespace brim::files
