// The still-picture download queue: promotion images download one at a time, in the order they
// were asked for, by one shared manager that lives for the whole run.
//
// A `RemoteImageResource` carries its address and, once downloaded, its texture and a sprite of
// the whole texture; its completion handler runs inside the download's last step, so each handler
// has run before the next download starts. A resource is tried at most twice. Cancelling takes a
// resource out of the queue and stops its transfer when it is the one downloading; the queue's
// runner then goes on with the next entry, never removes an entry that was not downloaded, never
// stops while entries wait, and there is never more than one runner.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/promotion_records.h"
#include "platform/geom.h"
#include "platform/gif.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

/// The largest still picture downloaded.
inline constexpr std::size_t kMaxImageBytes = std::size_t{32} << 20;

/// A picture made from a texture: the part shown and the point it is placed by.
struct Sprite {
  Texture texture;          ///< the picture
  Rect rect;                ///< the part of the texture, in pixels
  Vec2 pivot{0.5f, 0.5f};   ///< fraction of the rect placed at the sprite's position
};

class RemoteImageResource;

/// One picture to download.
class RemoteImageResource : public std::enable_shared_from_this<RemoteImageResource> {
 public:
  /// Completion handler: gets the resource once its download completed.
  using OnDownloadComplete = std::function<void(RemoteImageResource&)>;

  /// A resource for `url` with an optional completion handler.
  static std::shared_ptr<RemoteImageResource> create(std::string url, OnDownloadComplete onComplete = {});

  std::string downloadURL;        ///< address to fetch
  Texture texture;                ///< the decoded picture; empty until a download completes
  std::optional<Sprite> sprite;   ///< the whole texture, centre pivot; empty until made
  bool isDownloading = false;     ///< true while its download runs
  int maxAttemptsToLoad = 2;      ///< tries allowed
  int currentLoadAttempts = 1;    ///< raised by 1 after each failed download
  OnDownloadComplete OnComplete;  ///< may be empty

  /// Queues the download unless two downloads have failed (a running one is cancelled first).
  void Start();
  /// Takes the resource out of the queue and stops its download.
  void Cancel();
  /// Calls `handler` with the sprite, making it from the texture, or downloading first.
  void GetSprite(std::function<void(const Sprite&)> handler);
  /// Drops the sprite and the texture.
  void Dealloc();
  /// A completed download: decodes the bytes, makes the sprite, runs the handlers.
  void OnImageDownloadComplete(const std::string& bytes);

 private:
  std::function<void(const Sprite&)> OnSpriteReadyCallback;
};

/// The shared download queue.
class RemoteImageResourceManager : public Component {
 public:
  /// The shared manager, made on first use on an entity "ImageDownloadManager".
  static RemoteImageResourceManager* SharedManager();
  /// Waiting resources, first in, first out; absent until the first addition.
  std::optional<std::deque<std::shared_ptr<RemoteImageResource>>> downloadQueue;

  /// A second manager destroys its own entity; the shared one survives scene changes.
  void start() override;
  /// Forgets the shared manager when it is this one.
  void onDestroy() override;

  /// Appends a resource and starts the runner when none runs.
  void AddToQueue(std::shared_ptr<RemoteImageResource> resource);
  /// Takes a resource out of the queue and stops its download when it runs.
  static void CancelDownload(RemoteImageResource* resource);
  /// Stops the runner and the download and drops the queue.
  static void CancelAllDownloads();
  /// Starts the GIF fetch task on the shared GIF manager.
  void PlayGif(GifPlayer* carrier, std::string url, PromoteData data, GifAspectKeeper* aspect);

  /// The queue runner: one download after another until the queue is empty.
  Task RunDownloads();
  /// One download.
  Task DownloadImageCo(std::shared_ptr<RemoteImageResource> resource);

  /// Whether the runner is running (tests).
  bool runnerRunning() const { return !runner_.done(); }

 private:
  static RemoteImageResourceManager* shared_;
  TaskHandle runner_;
  std::shared_ptr<RemoteImageResource> current_;  // the resource being downloaded
};

}  // namespace brim
