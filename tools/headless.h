// What the headless tools share (`brimlet play-level`, `brimlet screenshot` and the level session
// the tests, benchmarks and level verifier run on): a private set of game folders for one run, the
// platform without a window or a sound device, and a level's hint line read from a database text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/platform_setup.h"
#include "platform/geom.h"

namespace brim {

/// For its lifetime, the game's data, cache and config folders lie in a fresh folder under the
/// system's temporary folder: the store is reopened there and the settings are the compiled-in
/// defaults (offline, no developer tools), so the player's own progress is never read or changed.
/// When it goes, the folders, the settings and the store are put back and the folder is removed.
class PrivateGameFolders {
 public:
  /// Makes the folder, named `prefix` and six random characters; check ok() afterwards.
  explicit PrivateGameFolders(const std::string& prefix);
  ~PrivateGameFolders();
  PrivateGameFolders(const PrivateGameFolders&) = delete;
  PrivateGameFolders& operator=(const PrivateGameFolders&) = delete;

  /// Whether the folder could be made (when not, nothing was moved).
  bool ok() const { return !folder_.empty(); }
  /// The folder that holds "data", "cache" and "config" (empty when not ok).
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

/// The platform of a headless run: the offscreen window, no sound device, frames drawn only when
/// `render` (screenshots need them).
app::PlatformDef headlessPlatform(bool render);

/// The hint line of level `level` (1-based) of a level database text, world points in drawing
/// order; empty when the text does not parse or has no such level.
std::vector<Vec2> levelHintPoints(const std::string& databaseText, int level);

}  // namespace brim
