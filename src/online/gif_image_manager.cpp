/*
 * Brings a promotion GIF from its address to the cache by way of a carrier. SetGifFromUrlCoroutine
 * gets the bytes by HTTP or from the assets folder and decodes them in the background; onDecoded
 * then fills the carrier and passes the frames on through CallSaveGif. The Loading state keeps a
 * second fetch off the same carrier, so a failed fetch or decode puts it back to None. Carrier and
 * aspect keeper may disappear during a wait, which is why the task holds them as Ref.
 */
#include "online/gif_image_manager.h"

#include <filesystem>

#include "online/promotion_cache.h"
#include "online/shared_downloader.h"
#include "platform/background.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"

namespace brim {

UniGifImageManager* UniGifImageManager::shared_ = nullptr;

// Refuses instead of normalising: "a/../b.gif" gives nothing although it would stay inside, while
// "a..b.gif" passes because whole path parts are compared. With the folder "assets", "promo/a.gif"
// gives "assets/promo/a.gif".
std::optional<std::string> assetPathFor(const std::string& assetsFolder, const std::string& address) {
  if (address.empty() || address.find('\0') != std::string::npos) return std::nullopt;
  std::filesystem::path rel(address);
  // All three are asked because on Windows "C:a.gif" has a root name without being absolute, and
  // joining such a path with `/` could drop the assets folder.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return (std::filesystem::path(assetsFolder) / rel).string();
}

UniGifImageManager* UniGifImageManager::SharedManager() {
  return downloads::shared(shared_, "UniGifImageManager");
}

void UniGifImageManager::start() { downloads::keepFirst(shared_, this); }

void UniGifImageManager::onDestroy() {
  // A surplus manager that goes away must leave the pointer to the shared one.
  if (shared_ == this) shared_ = nullptr;
}

void UniGifImageManager::SetGifFromUrl(GifPlayer* carrier, std::string url, PromoteData data,
                                       GifAspectKeeper* aspect, bool autoPlay) {
  (void)autoPlay;
  startTask(SetGifFromUrlCoroutine(carrier, std::move(url), std::move(data), aspect, false));
}

Task UniGifImageManager::SetGifFromUrlCoroutine(Ref<GifPlayer> carrier, std::string url,
                                                PromoteData data, Ref<GifAspectKeeper> aspect,
                                                bool autoPlay) {
  (void)autoPlay;
  if (url.empty()) {
    log::error(kGifUrlMissingLog);
    co_return;
  }
  if (!carrier) co_return;
  if (carrier->nowState == GifPlayer::State::Loading) {
    log::warn(kGifAlreadyLoadingLog);
    co_return;
  }
  carrier->nowState = GifPlayer::State::Loading;

  std::string bytes;
  std::string error;
  if (url.rfind("http", 0) == 0) {
    HttpRequest req = httpGet(url, kMaxGifBytes);
    downloads::AbortOnDrop guard{req};
    co_await req;
    if (req.failed()) {
      error = req.error();
    } else {
      bytes = req.text();
    }
  } else if (auto file = assetPathFor(files::assetsFolder().string(), url)) {
    files::ReadError why;
    if (auto text = files::readText(*file, kMaxGifBytes, &why)) {
      bytes = std::move(*text);
    } else {
      error = why.missing ? "no such file: " + *file : why.why;
    }
  } else {
    error = "the address " + url + " leaves the assets folder";
  }
  if (!carrier) co_return;
  if (!error.empty()) {
    log::error(std::string(kGifLoadErrorLog) + "\n" + error);
    carrier->nowState = GifPlayer::State::None;
    co_return;
  }

  Clear(carrier.get());
  // Clear has just set None; without this line another fetch could take the carrier while the
  // decoding runs.
  carrier->nowState = GifPlayer::State::Loading;
  // Decoding a large GIF takes longer than a frame: a worker thread does it on its own copy.
  auto job = runInBackground([bytes = std::move(bytes)] { return decodeGif(bytes); });
  co_await job;
  std::optional<GifImage> gif = job.take();
  // The carrier can go during the decoding too, so the check after the download does not cover
  // this point.
  if (!carrier) co_return;
  onDecoded(carrier.get(), std::move(gif), data, aspect.get());
}

void UniGifImageManager::onDecoded(GifPlayer* carrier, std::optional<GifImage> gif,
                                   const PromoteData& data, GifAspectKeeper* aspect) {
  if (!gif) {
    log::error(kGifDecodeErrorLog);
    carrier->nowState = GifPlayer::State::None;
    return;
  }
  carrier->gifTextures = std::move(gif->frames);
  carrier->loopCount = gif->loopCount;
  carrier->width = gif->width;
  carrier->height = gif->height;
  // Ready must be set before CallSaveGif, which returns without saving in any other state.
  carrier->nowState = GifPlayer::State::Ready;
  if (aspect) aspect->FixAspectRatio(gif->width, gif->height);
  CallSaveGif(carrier, data);
}

void UniGifImageManager::CallSaveGif(GifPlayer* carrier, const PromoteData& data) {
  if (!carrier || carrier->nowState != GifPlayer::State::Ready) return;
  if (carrier->gifTextures && !carrier->gifTextures->empty()) {
    if (SaveLoad::Instance) SaveLoad::Instance->SaveGifImage(*carrier->gifTextures, data);
  } else {
    log::error(kGifNoFramesLog);
  }
}

void UniGifImageManager::Clear(GifPlayer* carrier) {
  if (!carrier) return;
  carrier->gifTextures.reset();
  carrier->nowState = GifPlayer::State::None;
}

}  // namespace brim
