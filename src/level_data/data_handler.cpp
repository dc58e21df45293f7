#include "level_data/data_handler.h"

#include "level_data/level_database.h"
#include "platform/audio.h"
#include "platform/background.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "state/keys.h"

namespace brim {

DataHandler* DataHandler::Data = nullptr;

std::string DataHandler::savedDatabasePath() {
  return files::dataFolder().string() + kLevelDatabaseFile;
}

std::string DataHandler::defaultUrlCheck() { return settings().gameServiceUrl + kRewardCheckPath; }

void DataHandler::awake() {
  if (deletePrefs) prefs().deleteAll();
  if (Data && Data != this && Data->alive()) {
    engine().destroy(&entity());
    return;
  }
  Data = this;
  engine().keepAcrossScenes(&entity());
}

void DataHandler::onDestroy() {
  if (Data == this) Data = nullptr;
}

void DataHandler::start() {
  starCount = prefs().getString(keys::StarCountFB);
  BackGroundMusic();
  LoadLevelDatabase();
  // With no game service address the game plays offline on the database it has.
  if (!settings().gameServiceUrl.empty()) startTask(CheckForjson());
}

void DataHandler::JsonStringFromResources() {
  auto text = files::loadTextResource(kLevelDatabaseResource);
  if (!text) {
    log::error(kBuiltInMissingLog);
    jsonStr.clear();
    maxLevel = 0;
    return;
  }
  jsonStr = std::move(*text);
  std::string why;
  if (!recountLevels(&why)) log::error(kBuiltInBrokenLog + why);
}

void DataHandler::LoadLevelDatabase() {
  std::string path = savedDatabasePath();
  files::ReadError readError;
  if (auto saved = files::readText(path, kMaxDatabaseBytes, &readError)) {
    std::string why;
    if (auto db = parseUsableLevelDatabase(*saved, &why)) {
      adopt(std::move(*saved), std::move(*db));
      return;
    }
    log::warn(kSavedBrokenLog + why);
  } else if (!readError.missing) {
    // A named pipe, a folder or an oversized file in its place: not read, and not waited on.
    log::warn(kSavedBrokenLog + readError.why);
  }
  // Without a usable saved copy the recorded version no longer describes the levels in use:
  // forget it, so the next update check downloads the service's database again.
  if (!prefs().getString(keys::JsonVersionNo).empty()) prefs().setString(keys::JsonVersionNo, "");
  JsonStringFromResources();
}

void DataHandler::GetLevels() {
  std::string why;
  if (!recountLevels(&why)) log::error(kLevelsUnusableLog + why);
}

bool DataHandler::recountLevels(std::string* why) {
  const AllLevelData* db = levelDatabase(why);
  if (db && db->levelInfo.empty()) {
    if (why) *why = "it holds no levels";
    db = nullptr;
  }
  maxLevel = db ? static_cast<int>(db->levelInfo.size()) : 0;
  return db != nullptr;
}

const AllLevelData* DataHandler::levelDatabase(std::string* why) {
  if (!parsedValid_ || parsedText_ != jsonStr) {
    JsonError error;
    parseError_.clear();
    if (jsonStr.size() > kMaxDatabaseBytes) {
      parsed_.reset();
      parseError_ = "it is " + std::to_string(jsonStr.size()) + " bytes long, more than " +
                    std::to_string(kMaxDatabaseBytes);
    } else if ((parsed_ = parseLevelDatabase(jsonStr, &error))) {
      // A record outside the ranges would reach Box2D with values it asserts on.
      auto outside = checkDatabaseRanges(*parsed_, 1);
      if (!outside.empty()) {
        parsed_.reset();
        parseError_ = outside.front().message;
      }
    } else {
      parseError_ = error.message;
    }
    parsedText_ = jsonStr;
    parsedValid_ = true;
  }
  if (!parsed_ && why) *why = parseError_;
  return parsed_ ? &*parsed_ : nullptr;
}

void DataHandler::adopt(std::string text, AllLevelData parsed) {
  maxLevel = static_cast<int>(parsed.levelInfo.size());
  jsonStr = text;
  parsedText_ = std::move(text);
  parsed_ = std::move(parsed);
  parseError_.clear();
  parsedValid_ = true;
}

Task DataHandler::CheckForjson() {
  HttpRequest req = httpGet(settings().gameServiceUrl + kVersionPath);
  co_await req;
  if (req.failed()) {
    UnlockLevels();
    log::warn(req.error());
    co_return;
  }
  std::string version = req.text();
  if (version != prefs().getString(keys::JsonVersionNo)) {
    download_ = startTask(jsonUrlResponse(std::move(version)));
  } else {
    UnlockLevels();
    startTask(CheckUrlResponse());
  }
}

Task DataHandler::jsonUrlResponse(std::string versionNo) {
  // A reply longer than any database the game accepts stops the transfer ("Reply too large").
  HttpRequest req = httpGet(settings().gameServiceUrl + kDatabasePath, kMaxDatabaseBytes);
  co_await req;
  if (req.failed()) {
    log::warn(req.error());
    co_return;
  }
  // Parsing and checking a database of megabytes takes longer than a frame: a worker thread does
  // it on its own copy of the text while the game goes on.
  struct Checked {
    std::string body;
    std::optional<AllLevelData> db;
    std::string why;
  };
  auto job = runInBackground([body = req.text()]() mutable {
    Checked c;
    c.db = parseUsableLevelDatabase(body, &c.why);
    c.body = std::move(body);
    return c;
  });
  co_await job;
  Checked checked = job.take();
  std::string body = std::move(checked.body);
  std::string why = std::move(checked.why);
  auto& db = checked.db;
  if (!db) {
    // Nothing changes: the recorded version stays, so a later check downloads again.
    log::warn(kDownloadRefusedLog + why);
    co_return;
  }
  std::string path = savedDatabasePath();
  bool saved = files::writeText(path, body);
  adopt(std::move(body), std::move(*db));
  UnlockLevels();
  if (saved) {
    prefs().setString(keys::JsonVersionNo, versionNo);
  } else {
    // Recording the version without the file would make the next run skip the download.
    log::warn(kDownloadNotSavedLog);
  }
  startTask(CheckUrlResponse());
}

Task DataHandler::CheckUrlResponse() {
  HttpRequest req = httpGet(urlCheck);
  co_await req;
  IsLimitedRewardAvailable = !req.failed() && req.text() == "1";
}

void DataHandler::UnlockLevels() {
  if (unlockAll) startTask(UnlockLevel());
}

Task DataHandler::UnlockLevel() {
  for (int i = 1; i <= maxLevel; ++i) {
    prefs().setInt(levelUnlockKey(i), 1);
    co_await NextFrame{};
  }
}

// The music player is the AudioSource on the data holder's entity; without one these do nothing.

void DataHandler::BackGroundMusic() {
  AudioSource* music = entity().get<AudioSource>();
  if (!music) return;
  if (prefs().getInt(keys::BGM) != 0) {
    music->setEnabled(false);
    return;
  }
  music->setEnabled(true);
  music->play();  // from the beginning, also when it was already playing
}

void DataHandler::IncreaseVolume() {
  if (AudioSource* music = entity().get<AudioSource>()) music->setVolume(kMusicVolumeHigh);
}

void DataHandler::DecreaseVolume() {
  if (AudioSource* music = entity().get<AudioSource>()) music->setVolume(kMusicVolumeLow);
}

void DataHandler::StopVolume() {
  if (AudioSource* music = entity().get<AudioSource>()) music->setVolume(0);
}

}  // namespace brim
