/*
 * Downloads still pictures one after another through a shared queue and hands each to its handlers
 * as a texture and a sprite. A resource puts itself in the queue; the manager's runner takes the
 * front entry, starts a separate transfer task for it and waits for that to end. A successful
 * transfer calls back into the resource, which decodes the bytes and runs its handlers. Cancelling
 * relies on the names given to the two tasks and on the record of which resource is current.
 */
#include "online/remote_image.h"

#include <algorithm>

#include "online/gif_image_manager.h"
#include "online/shared_downloader.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"

namespace brim {

RemoteImageResourceManager* RemoteImageResourceManager::shared_ = nullptr;

// Resources must be owned by a shared_ptr, as here, because queueing and completion call
// shared_from_this.
std::shared_ptr<RemoteImageResource> RemoteImageResource::create(std::string url,
                                                                 OnDownloadComplete onComplete) {
  auto r = std::make_shared<RemoteImageResource>();
  r->downloadURL = std::move(url);
  r->OnComplete = std::move(onComplete);
  return r;
}

void RemoteImageResource::Start() {
  // The count starts at 1 and rises with each failure: after one failure 2 > 2 is false and a
  // retry is allowed, after two 3 > 2 ends it.
  if (currentLoadAttempts > maxAttemptsToLoad) return;
  if (isDownloading) RemoteImageResourceManager::CancelDownload(this);
  RemoteImageResourceManager::SharedManager()->AddToQueue(shared_from_this());
}

void RemoteImageResource::Cancel() { RemoteImageResourceManager::CancelDownload(this); }

namespace {
Sprite wholeSprite(const Texture& t) {
  return {t, Rect{0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())}, {0.5f, 0.5f}};
}
}  // namespace

void RemoteImageResource::GetSprite(std::function<void(const Sprite&)> handler) {
  if (sprite) {
    if (handler) handler(*sprite);
  } else if (texture.valid()) {
    sprite = wholeSprite(texture);
    if (handler) handler(*sprite);
  } else {
    // Only one handler waits here: a later call before completion replaces it.
    OnSpriteReadyCallback = std::move(handler);
    if (isDownloading) RemoteImageResourceManager::CancelDownload(this);
    RemoteImageResourceManager::SharedManager()->AddToQueue(shared_from_this());
  }
}

// With both gone, the next GetSprite has to download again.
void RemoteImageResource::Dealloc() {
  sprite.reset();
  texture = Texture{};
}

void RemoteImageResource::OnImageDownloadComplete(const std::string& bytes) {
  texture = Texture::fromEncoded(bytes);
  sprite = wholeSprite(texture);
  // Cleared before the handlers run, so one that calls Cancel does not stop the very task it is
  // running in.
  isDownloading = false;
  // Keep this resource alive while its handlers run, even if one of them drops it.
  auto self = shared_from_this();
  if (OnComplete) OnComplete(*this);
  if (OnSpriteReadyCallback) {
    auto ready = std::move(OnSpriteReadyCallback);
    OnSpriteReadyCallback = {};
    ready(*sprite);
  }
}

RemoteImageResourceManager* RemoteImageResourceManager::SharedManager() {
  return downloads::shared(shared_, "ImageDownloadManager");
}

void RemoteImageResourceManager::start() { downloads::keepFirst(shared_, this); }

void RemoteImageResourceManager::onDestroy() {
  // A discarded second manager must not clear the pointer to the first.
  if (shared_ == this) shared_ = nullptr;
}

void RemoteImageResourceManager::AddToQueue(std::shared_ptr<RemoteImageResource> resource) {
  if (!resource) return;
  if (!downloadQueue) downloadQueue.emplace();
  downloadQueue->push_back(std::move(resource));
  // One runner at a time: a runner still winding down after a cancel picks the new entry up.
  if (!runnerRunning()) runner_ = startTask(RunDownloads(), "RunDownloads");
}

void RemoteImageResourceManager::CancelDownload(RemoteImageResource* resource) {
  // Reads the pointer directly, since SharedManager would create a manager just to cancel nothing.
  RemoteImageResourceManager* m = shared_ && shared_->alive() ? shared_ : nullptr;
  if (!m || !resource) return;
  if (m->downloadQueue) {
    auto& q = *m->downloadQueue;
    // Removes every copy, as AddToQueue does not check for duplicates.
    q.erase(std::remove_if(q.begin(), q.end(), [&](const auto& r) { return r.get() == resource; }),
            q.end());
  }
  // The task is stopped by name, so this check keeps a waiting resource's cancel from ending
  // another's transfer.
  if (resource->isDownloading && m->current_.get() == resource) {
    m->stopTask("DownloadImageCo");
    resource->isDownloading = false;
  }
}

void RemoteImageResourceManager::CancelAllDownloads() {
  RemoteImageResourceManager* m = shared_ && shared_->alive() ? shared_ : nullptr;
  if (!m) return;
  // The runner goes first, so that the end of the download cannot lead it on to the next entry.
  m->stopTask("RunDownloads");
  m->stopTask("DownloadImageCo");
  if (m->current_) m->current_->isDownloading = false;
  m->current_.reset();
  // An empty handle counts as done, so the next AddToQueue starts a new runner.
  m->runner_ = TaskHandle{};
  m->downloadQueue.reset();
}

void RemoteImageResourceManager::PlayGif(GifPlayer* carrier, std::string url, PromoteData data,
                                         GifAspectKeeper* aspect) {
  UniGifImageManager::SharedManager()->SetGifFromUrl(carrier, std::move(url), std::move(data), aspect,
                                                     false);
}

Task RemoteImageResourceManager::RunDownloads() {
  while (downloadQueue && !downloadQueue->empty()) {
    // The entry stays in the queue while it downloads; this copy keeps it alive if a cancel erases
    // it.
    std::shared_ptr<RemoteImageResource> r = downloadQueue->front();
    current_ = r;
    TaskHandle download = startTask(DownloadImageCo(r), "DownloadImageCo");
    co_await download;
    current_.reset();
    // Remove the entry that was downloaded, wherever it is now; a cancel already took it out.
    if (downloadQueue) {
      auto& q = *downloadQueue;
      auto it = std::find(q.begin(), q.end(), r);
      if (it != q.end()) q.erase(it);
    }
  }
}

Task RemoteImageResourceManager::DownloadImageCo(std::shared_ptr<RemoteImageResource> resource) {
  resource->isDownloading = true;
  HttpRequest req = httpGet(resource->downloadURL, kMaxImageBytes);
  // Declared after the request, so it is destroyed first and can still abort it when the task is
  // stopped during the wait.
  downloads::AbortOnDrop guard{req};
  co_await req;
  if (req.failed()) {
    log::warn("Could not download from: " + resource->downloadURL + " Error: " + req.error());
    resource->isDownloading = false;
    // Nothing retries here and no handler runs; another attempt needs a new request from the
    // caller.
    resource->currentLoadAttempts += 1;
    co_return;
  }
  resource->OnImageDownloadComplete(req.text());
}

}  // namespace brim
