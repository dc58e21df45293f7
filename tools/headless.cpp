/*
 * Prepares a run without a window: temporary game folders, a platform definition and a level's
 * hint points. The folder object redirects process-wide folders, settings and store while it
 * lives, so it must outlive whatever uses them.
 */
#include "tools/headless.h"

#include <stdlib.h>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "tools/signals.h"

namespace brim {

PrivateGameFolders::PrivateGameFolders(const std::string& prefix) {
  // mkdtemp writes the chosen name over the six X characters, so it needs a buffer it may change.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  {
    tool_signals::HoldStop hold;  // a stop between the two would leave the folder behind
    if (char* made = mkdtemp(pattern.data())) folder_ = made;
    if (!folder_.empty()) tool_signals::registerFolder(folder_.string());  // removed also when stopped
  }
  if (folder_.empty()) return;
  files::setDataFolder(folder_ / "data");
  files::setCacheFolder(folder_ / "cache");
  files::setConfigFolder(folder_ / "config");
  // Reopened only after the folders have moved, or the store would still be the player's own.
  reopenPrefs();
  overrideSettings(Settings{});  // offline: no game service, no developer tools
}

PrivateGameFolders::~PrivateGameFolders() {
  if (folder_.empty()) return;
  files::resetFolders();
  resetSettings();
  // The store leaves the temporary folder before that folder is deleted.
  reopenPrefs();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  tool_signals::forgetFolder(folder_.string());
}

app::PlatformDef headlessPlatform(bool render) {
  app::PlatformDef platform;
  platform.window.headless = true;
  platform.audio = false;
  platform.render = render;
  return platform;
}

std::vector<Vec2> levelHintPoints(const std::string& databaseText, int level) {
  std::vector<Vec2> points;
  if (auto db = parseLevelDatabase(databaseText))
    if (const LevelData* record = findLevel(*db, level))
      for (const Vector2D& p : record->levelHint) points.push_back({p.x, p.y});
  return points;
}

}  // namespace brim
