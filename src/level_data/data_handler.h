// The data holder: the one persistent object that keeps the level database text, the level
// count, the current level and the counters shared across scenes, and carries the music player.
//
// Creation step: the optional wipe of the player state store (also on a copy about to be
// discarded), then the first live instance wins (`Data`) and survives scene changes; a later copy
// destroys its own entity. Start step: the star string from "StarCountFB", the music setting, the
// level database (the saved download when it is usable, otherwise the built-in resource), then,
// when a game service address is set, one update check. The music player is an AudioSource on
// the same entity.
//
// The update check asks the game service for its database version; a new version is downloaded
// (at most kMaxDatabaseBytes), checked on a worker thread (it must parse and keep the level
// ranges of level_database.h), saved to the data folder and recorded under "JsonVersionNo". A
// download that is not a playable database is refused and changes nothing, so a later check
// tries again. Every failure leaves one log line and the state as it was; so does a saved copy
// that is not a regular file, is too large or is outside the ranges (the built-in one is used).
#pragma once

#include <optional>
#include <string>

#include "level_data/level_records.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

/// Path of the version request on the game service.
inline constexpr const char* kVersionPath = "/gameservices/brimlet/brimlet_version.php";
/// Path of the database download on the game service.
inline constexpr const char* kDatabasePath = "/gameservices/brimlet/js/AllLevel_Databse.json";
/// Path of the reward availability check on the game service.
inline constexpr const char* kRewardCheckPath = "/gameservices/brimlet/brimlet.php";

/// Log line when the built-in database resource is missing.
inline constexpr const char* kBuiltInMissingLog =
    "DataHandler: the built-in level database \"AllLevel_Databse\" is missing; no levels are offered";
/// Log line (prefix) when the built-in database does not parse or holds no levels.
inline constexpr const char* kBuiltInBrokenLog =
    "DataHandler: the built-in level database is not usable; no levels are offered: ";
/// Log line (prefix) when `jsonStr` does not parse or holds no levels.
inline constexpr const char* kLevelsUnusableLog =
    "DataHandler: the level database in use is not usable; no levels are offered: ";
/// Log line (prefix) when the saved download is not usable at start.
inline constexpr const char* kSavedBrokenLog =
    "DataHandler: the saved level database is not usable; using the built-in one: ";
/// Log line (prefix) when a downloaded database is refused.
inline constexpr const char* kDownloadRefusedLog =
    "DataHandler: the downloaded level database is not usable; keeping the current one: ";
/// Log line when the download could not be saved.
inline constexpr const char* kDownloadNotSavedLog =
    "DataHandler: the downloaded level database could not be saved; it serves this run only";

/// Music volume after an ad closes.
inline constexpr float kMusicVolumeHigh = 0.6f;
/// The lowered music volume.
inline constexpr float kMusicVolumeLow = 0.2f;

/// The persistent data holder.
class DataHandler : public Component {
 public:
  /// The live instance, or nullptr before the first one is created.
  static DataHandler* Data;

  /// 1-based number of the level being played or last played.
  int currentLevel = 0;
  /// Number of levels in `jsonStr`.
  int maxLevel = 0;
  /// The in-memory star string (one digit per level), loaded from "StarCountFB" at start.
  std::string starCount;
  /// The level for which a hint was last granted.
  int previousHintLevel = 0;
  /// The level at whose start an interstitial was last shown.
  int previousAdLevel = 0;
  /// Restarts of the current level since the last reset.
  int retryCount = 0;
  /// The level database text in use.
  std::string jsonStr;
  /// Whether the payout reward may be offered after the last level.
  bool IsLimitedRewardAvailable = false;
  /// When true, the player state store is wiped each time a data holder is created.
  bool deletePrefs = false;
  /// When true, UnlockLevels starts the unlock-all task.
  bool unlockAll = false;
  /// Address of the reward availability check (the game service address + kRewardCheckPath).
  std::string urlCheck = defaultUrlCheck();

  /// Creation step: optional wipe, then first instance wins.
  void awake() override;
  /// Start step: star string, music, level database, update check.
  void start() override;
  /// Clears `Data` when it is this instance.
  void onDestroy() override;

  /// Loads the built-in level database into `jsonStr` and recounts the levels.
  void JsonStringFromResources();
  /// Uses the saved download when it is a playable database, else the built-in one.
  void LoadLevelDatabase();
  /// Sets `maxLevel` to the number of levels in `jsonStr` (0 when it does not parse).
  void GetLevels();
  /// The update check (a task; start it on the data holder).
  Task CheckForjson();
  /// The database download; `versionNo` is recorded on success (a task).
  Task jsonUrlResponse(std::string versionNo);
  /// The reward availability check (a task).
  Task CheckUrlResponse();
  /// Starts the unlock-all task when `unlockAll` is true.
  void UnlockLevels();
  /// The unlock-all task: per-level unlock keys 1 to `maxLevel` = 1, one a frame, the first at once.
  Task UnlockLevel();

  /// Applies "BGM" to the music player: off disables it, on enables it and plays from the start.
  void BackGroundMusic();
  /// Music volume 0.6.
  void IncreaseVolume();
  /// Music volume 0.2.
  void DecreaseVolume();
  /// Music volume 0.
  void StopVolume();

  /// The parsed form of `jsonStr`, or nullptr (with the reason) when it is not a level database
  /// or holds a value outside the level ranges (level_database.h), so no level is built from it.
  /// Parsed once per text: a 200-level database takes milliseconds to parse, and every level
  /// build reads it; a change of `jsonStr` (by anyone) is noticed and parsed anew.
  const AllLevelData* levelDatabase(std::string* why = nullptr);

  /// Whether a database download is still being fetched or checked.
  bool downloadPending() const { return !download_.done(); }

  /// The saved download's path: the data folder + "/AllLevel_Databse.json".
  static std::string savedDatabasePath();
  /// The game service address + kRewardCheckPath.
  static std::string defaultUrlCheck();

 private:
  // Sets maxLevel from jsonStr (0 when it is not a playable database); false with the reason.
  bool recountLevels(std::string* why);
  // Makes `text` the text in use, with its already parsed form.
  void adopt(std::string text, AllLevelData parsed);

  TaskHandle download_;                  // the latest database download
  std::string parsedText_;               // the text that parsed_ / parseError_ describe
  bool parsedValid_ = false;             // whether parsedText_ has been parsed at all
  std::optional<AllLevelData> parsed_;   // empty when parsedText_ is not a level database
  std::string parseError_;
};

}  // namespace brim
