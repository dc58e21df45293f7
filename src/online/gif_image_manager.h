// The GIF fetch task: downloads a promotion GIF (or reads it from the packaged assets folder),
// has the decoder of platform/gif.h turn it into frames on a worker thread, and hands the frames
// to the promotion cache.
//
// `UniGifImageManager` runs these tasks; its shared instance is made on first use on an entity
// of its own that survives scene changes. Each GIF has its own carrier (a GifPlayer), which goes
// none, loading, ready, or back to none on any failure. A GIF address that does not start with
// "http" names a file in the packaged assets folder; one that would leave that folder (absolute,
// or with a ".." part) is refused.
#pragma once

#include <string>

#include "online/promotion_records.h"
#include "platform/gif.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

/// Log line when the GIF address is empty.
inline constexpr const char* kGifUrlMissingLog = "URL is nothing.";
/// Log line when the carrier already loads a GIF.
inline constexpr const char* kGifAlreadyLoadingLog = "Already loading.";
/// Log line (followed by a line break and the reason) when the GIF could not be fetched.
inline constexpr const char* kGifLoadErrorLog = "File load error.";
/// Log line when the bytes are not a GIF.
inline constexpr const char* kGifDecodeErrorLog = "Gif texture get error.";
/// Log line when a ready carrier holds no frames.
inline constexpr const char* kGifNoFramesLog = "Raw Image or GIF Texture is nothing.";
/// The largest GIF download accepted.
inline constexpr std::size_t kMaxGifBytes = std::size_t{32} << 20;

/// The file inside `assetsFolder` that a relative GIF address names, or nothing when the address
/// is absolute, holds a ".." part or a NUL character, or is empty.
std::optional<std::string> assetPathFor(const std::string& assetsFolder, const std::string& address);

/// Downloads, decodes and caches promotion GIFs.
class UniGifImageManager : public Component {
 public:
  /// The shared manager, made on first use on an entity "UniGifImageManager".
  static UniGifImageManager* SharedManager();
  /// A second manager destroys its own entity; the shared one survives scene changes.
  void start() override;
  /// Forgets the shared manager when it is this one.
  void onDestroy() override;

  /// Starts the fetch task for `url` on this manager (automatic play is always off).
  void SetGifFromUrl(GifPlayer* carrier, std::string url, PromoteData data, GifAspectKeeper* aspect,
                     bool autoPlay = false);
  /// The fetch task; the automatic-play flag is ignored.
  Task SetGifFromUrlCoroutine(Ref<GifPlayer> carrier, std::string url, PromoteData data,
                              Ref<GifAspectKeeper> aspect, bool autoPlay);
  /// Hands a ready carrier's frames to the cache.
  void CallSaveGif(GifPlayer* carrier, const PromoteData& data);
  /// Releases the carrier's frames and sets it to none.
  static void Clear(GifPlayer* carrier);

 private:
  static UniGifImageManager* shared_;
  void onDecoded(GifPlayer* carrier, std::optional<GifImage> gif, const PromoteData& data,
                 GifAspectKeeper* aspect);
};

}  // namespace brim
