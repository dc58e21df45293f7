// The promotion cache: still images as PNG files, GIFs as folders of PNG frames, and one index
// file that lists every cached promotion, all in the data folder, so the popup can show a
// promotion without the network.
//
// `SaveLoad` is the cache; its first instance becomes `Instance` and survives scene changes, a
// later copy destroys its own entity. The index file is the data folder, "/", `currentFileName`:
// one line of compact JSON of `AllDataItems` and a line break, rewritten whole (and atomically:
// a crash leaves the old or the new index, never a mix) by every Save. Saving and loading are
// spread over frames, one PNG per frame step. Still images are named "screen_<time>.png" and
// frame folders "Folder <time>", <time> the local time "yyyy-MM-dd_HH-mm-ss"; when that name is
// taken (two saves within one second) the next free second is used, so each save gets its own.
// A GIF's folder is recorded in its entry only once every frame is written, and an entry whose
// picture was never completely written (the game ended during the save) is left out when the
// index is read, so the next fetch downloads it again and no half-written picture is shown.
// Cache files are never deleted.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/promotion_records.h"
#include "platform/gif.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

/// The index file's default name.
inline constexpr const char* kPromotionIndexFile = "PromotionData.json";
/// Log line when there is no index file yet.
inline constexpr const char* kIndexMissingLog = "Not Exist";
/// Log line (prefix) when the index file cannot be read as a cache index.
inline constexpr const char* kIndexBrokenLog = "Promotion cache: the index file is not usable; the cache starts empty: ";
/// Log line (prefix) when an entry is left out because its picture was not completely saved.
inline constexpr const char* kEntryIncompleteLog =
    "Promotion cache: the picture of this entry was not completely saved; it is fetched again: ";
/// The largest index file read.
inline constexpr std::size_t kMaxIndexBytes = std::size_t{4} << 20;
/// The largest cached picture file read.
inline constexpr std::size_t kMaxCachedPictureBytes = std::size_t{64} << 20;

/// Reads index text: the entries that parse, or nothing when the text is not a cache index.
std::optional<AllDataItems> parseCacheIndex(std::string_view text);

/// The cache of promotion pictures.
class SaveLoad : public Component {
 public:
  /// The live cache, or nullptr.
  static SaveLoad* Instance;
  /// Raised with the frames after a GIF's frames have been written (nobody in the game listens).
  static std::function<void(const std::vector<Texture>&)> OnGifComplete;

  /// The index file's name in the data folder (scene setting).
  std::string currentFileName = kPromotionIndexFile;
  /// The cached entries; absent until the index is read or an operation starts an empty list.
  std::optional<AllDataItems> dataItem;

  /// First instance wins and survives scene changes.
  void awake() override;
  /// Clears `Instance` when it is this one.
  void onDestroy() override;

  /// Reads the index when it exists; otherwise logs "Not Exist".
  void Init();
  /// Reads the index file into `dataItem` (absent when it does not parse).
  void Load();
  /// Writes `dataItem` to the index file.
  void Save();
  /// The same as Save.
  void InitialiseDetails() { Save(); }
  /// Whether an entry has this id; starts an empty list when there is none.
  bool IsDataExists(const std::string& id);
  /// Adds an entry for `data` unless its id is cached, and saves the index.
  void SaveFile(const PromoteData& data);
  /// Starts saving `texture` as the still image of the entry with this id.
  void SaveImg(Texture texture, const std::string& id);
  /// Adds the entry and starts writing the frames of its GIF.
  void SaveGifImage(const std::vector<GifFrame>& frames, const PromoteData& data);
  /// Starts loading the frames of a folder; `onComplete` gets them in frame order.
  void LoadGif(const std::string& path, std::function<void(std::vector<Texture>)> onComplete);
  /// The picture of a PNG file; empty for an empty path or a missing file.
  Texture LoadTexture(const std::string& path);
  /// A still image's file name for the current local time, not taken yet.
  std::string GetFileName();
  /// A frame folder's name for the current local time, not taken yet.
  std::string GetFolderName();
  /// The index file's path.
  std::string indexPath() const;

  /// The GIF saving task: one frame a step, then the folder is recorded and the index saved.
  Task SavingGifCo(std::string id, std::vector<Texture> frames);
  /// The still-image saving task.
  Task SaveImgCo(Texture texture, std::string id);
  /// The GIF loading task: one frame a step; nothing is called when a frame cannot be read.
  Task LoadGifCo(std::string path, std::function<void(std::vector<Texture>)> onComplete);

 private:
  UserDB* find(const std::string& id);
  std::string freeName(const char* prefix, const char* suffix);
  std::set<std::string> usedNames_;  // names handed out this run
};

}  // namespace brim
