/*
 * Keeps downloaded promotion pictures on disk together with an index of them. The list in
 * `dataItem` is the shared state: SaveFile adds an entry, a saving task writes the PNG files over
 * several frames and then fills in the entry's path, and Save writes the list out. Load reads it
 * back and keeps the entries whose picture is there. An entry therefore exists before its picture
 * does, and its path stays empty until the writing has succeeded. The saving tasks find their
 * entry by id after waiting, because the list can change in between.
 */
#include "online/promotion_cache.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"

namespace brim {

namespace fs = std::filesystem;

SaveLoad* SaveLoad::Instance = nullptr;
std::function<void(const std::vector<Texture>&)> SaveLoad::OnGifComplete;

namespace {

// Whether the entry's picture was completely written: a still image's PNG, a GIF's folder.
bool pictureComplete(const UserDB& e) {
  std::error_code ec;
  if (e.data.type == "image") return !e.imagePath.empty() && fs::is_regular_file(e.imagePath, ec);
  return !e.gifDirectories.empty() && fs::is_directory(e.gifDirectories, ec);
}

// The frame number of a file named "<digits>.png"; nothing for any other name (a ".part" left
// by an interrupted write, a stray file).
std::optional<long> frameNumber(const std::string& name) {
  auto dot = name.find('.');
  // "12.png" has its first dot at 2 and goes on, "3.png.part" fails because everything from the
  // first dot is compared, and ".png" fails with the dot at 0.
  if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".png") return std::nullopt;
  long n = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + dot, n);
  // from_chars stops at the first non-digit, so the `end` test refuses "1a.png"; it also accepts a
  // minus sign, so "-1.png" needs the test for n < 0.
  if (ec != std::errc() || end != name.data() + dot || n < 0) return std::nullopt;
  return n;
}

std::string timeText(std::chrono::system_clock::time_point at) {
  std::tm t = device::localDate(at);
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 4 print as 2024-05.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

}  // namespace

std::optional<AllDataItems> parseCacheIndex(std::string_view text) {
  return fromJson<AllDataItems>(text);
}

void SaveLoad::awake() {
  if (Instance && Instance != this && Instance->alive()) {
    engine().destroy(&entity());
    return;
  }
  Instance = this;
  engine().keepAcrossScenes(&entity());
}

void SaveLoad::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

std::string SaveLoad::indexPath() const {
  return (files::dataFolder() / currentFileName).string();
}

void SaveLoad::Init() {
  std::error_code ec;
  if (fs::exists(indexPath(), ec)) {
    Load();
  } else {
    log::info(kIndexMissingLog);
  }
}

void SaveLoad::Load() {
  // Dropped first, so that each early return below leaves the list absent and not a stale one.
  dataItem.reset();
  files::ReadError error;
  auto text = files::readText(indexPath(), kMaxIndexBytes, &error);
  if (!text) {
    log::warn(kIndexBrokenLog + (error.why.empty() ? std::string("it cannot be read") : error.why));
    return;
  }
  auto parsed = parseCacheIndex(*text);
  if (!parsed) {
    log::warn(std::string(kIndexBrokenLog) + "it is not a cache index");
    return;
  }
  // Keep one entry per id, and only those whose picture is complete on disk.
  AllDataItems kept;
  for (UserDB& e : parsed->_userDB) {
    // Looks only in `kept`: when an id occurs twice and its first entry was incomplete, the second
    // one still gets its chance.
    bool seen = std::any_of(kept._userDB.begin(), kept._userDB.end(),
                            [&](const UserDB& k) { return k.id == e.id; });
    if (seen) continue;
    if (!pictureComplete(e)) {
      log::warn(kEntryIncompleteLog + e.id);
      continue;
    }
    kept._userDB.push_back(std::move(e));
  }
  dataItem = std::move(kept);
}

void SaveLoad::Save() {
  if (!dataItem) dataItem.emplace();
  files::writeText(indexPath(), toJson(*dataItem) + "\n");
}

// The pointer leads into the `_userDB` vector and can go stale when an entry is added, so use it
// before the next wait and look the id up again afterwards.
UserDB* SaveLoad::find(const std::string& id) {
  if (!dataItem) return nullptr;
  for (UserDB& e : dataItem->_userDB)
    if (e.id == id) return &e;
  return nullptr;
}

bool SaveLoad::IsDataExists(const std::string& id) {
  // Creating the list also ends the wait in GamePromotion::ShowPromoCo, and SaveFile relies on it
  // to use `dataItem` without a check.
  if (!dataItem) dataItem.emplace();
  return find(id) != nullptr;
}

void SaveLoad::SaveFile(const PromoteData& data) {
  if (IsDataExists(data.id)) return;
  UserDB entry;
  entry.id = data.id;
  entry.data = data;
  dataItem->_userDB.push_back(std::move(entry));
  Save();
}

void SaveLoad::SaveImg(Texture texture, const std::string& id) {
  if (!find(id)) return;
  startTask(SaveImgCo(std::move(texture), id));
}

void SaveLoad::SaveGifImage(const std::vector<GifFrame>& frames, const PromoteData& data) {
  SaveFile(data);
  UserDB* entry = find(data.id);
  if (!entry) return;
  std::vector<Texture> own;
  own.reserve(frames.size());
  for (const GifFrame& f : frames) own.push_back(f.texture);
  // One delay serves the whole GIF: with frames of 0.1 and 0.3 seconds, 0.1 is kept for both. It
  // reaches the index with a later Save.
  entry->delayTime = frames.empty() ? 0.0f : frames.front().delay;
  startTask(SavingGifCo(data.id, std::move(own)));
}

void SaveLoad::LoadGif(const std::string& path, std::function<void(std::vector<Texture>)> onComplete) {
  startTask(LoadGifCo(path, std::move(onComplete)));
}

Texture SaveLoad::LoadTexture(const std::string& path) {
  if (path.empty()) return {};
  auto bytes = files::readText(path, kMaxCachedPictureBytes);
  if (!bytes) return {};
  return Texture::fromEncoded(*bytes);
}

std::string SaveLoad::freeName(const char* prefix, const char* suffix) {
  // Two saves within one second would get the same name: take the next second that is free,
  // so the name still reads as a time.
  auto at = std::chrono::time_point_cast<std::chrono::seconds>(device::now());
  fs::path folder = files::dataFolder();
  for (int i = 0;; ++i) {
    std::string name = prefix + timeText(at + std::chrono::seconds(i)) + suffix;
    std::error_code ec;
    // The disk check covers files of earlier runs; `usedNames_` covers names given out in this run
    // whose file was never written. With "12-00-05" taken, the time part becomes "12-00-06".
    if (usedNames_.count(name) || fs::exists(folder / name, ec)) continue;
    usedNames_.insert(name);
    return name;
  }
}

std::string SaveLoad::GetFileName() { return freeName("screen_", ".png"); }

std::string SaveLoad::GetFolderName() { return freeName("Folder ", ""); }

Task SaveLoad::SavingGifCo(std::string id, std::vector<Texture> frames) {
  const std::string path = (files::dataFolder() / GetFolderName()).string();
  std::error_code ec;
  fs::create_directories(path, ec);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].savePng(path + "/" + std::to_string(i) + ".png")) {
      // The entry keeps no folder: it is left out at the next start and fetched again.
      log::warn("Promotion cache: a GIF frame could not be written to " + path);
      co_return;
    }
    co_await EndOfFrame{};
  }
  // Recorded only now, so an index written meanwhile never names a half-written folder.
  if (UserDB* entry = find(id)) entry->gifDirectories = path;
  Save();
  if (OnGifComplete) OnGifComplete(frames);
  frames.clear();
}

Task SaveLoad::SaveImgCo(Texture texture, std::string id) {
  co_await EndOfFrame{};
  const std::string path = (files::dataFolder() / GetFileName()).string();
  if (texture.savePng(path)) {
    // A failed write leaves `imagePath` empty, so Load drops the entry when the index is next
    // read.
    if (UserDB* entry = find(id)) entry->imagePath = path;
  }
  co_await EndOfFrame{};
  Save();
}

Task SaveLoad::LoadGifCo(std::string path, std::function<void(std::vector<Texture>)> onComplete) {
  std::vector<Texture> textures;
  std::vector<std::pair<long, fs::path>> files;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec || path.empty()) co_return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) co_return;
    if (auto n = frameNumber(it->path().filename().string())) files.emplace_back(*n, it->path());
  }
  // Orders by number, not by name: as text, "10.png" would come before "2.png".
  std::sort(files.begin(), files.end());
  co_await EndOfFrame{};
  for (auto& [n, file] : files) {
    auto bytes = files::readText(file, kMaxCachedPictureBytes);
    if (!bytes) co_return;
    Texture t = Texture::fromEncoded(*bytes);
    if (!t.valid()) co_return;
    textures.push_back(std::move(t));
    co_await EndOfFrame{};
  }
  // A folder without numbered files gives an empty list here, which PromotionPopUp::PlayGif
  // ignores.
  if (onComplete) onComplete(std::move(textures));
}

}  // namespace brim
