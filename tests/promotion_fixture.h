// What the promotion tests share: GIFs and still pictures made by our own encoder, a loopback
// promotion service whose replies are set per path, and a headless engine whose data folder is a
// fresh temporary folder with the promotion cache in it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/promotion_cache.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/gif.h"
#include "platform/http.h"
#include "platform/loop.h"
#include "temp_folder.h"

namespace brim::test {

/// A palette of `n` clearly different colours.
inline std::vector<Color> testPalette(int n) {
  std::vector<Color> p;
  for (int i = 0; i < n; ++i)
    p.push_back(Color::rgb255(static_cast<std::uint8_t>((i * 53) % 256), static_cast<std::uint8_t>((i * 97 + 40) % 256),
                              static_cast<std::uint8_t>((i * 151 + 90) % 256)));
  return p;
}

/// A GIF of `frames` full-canvas frames, frame i filled with palette colour i, `delayCs` each.
inline std::string numberedGif(int frames, int w = 8, int h = 6, int delayCs = 10) {
  GifDef def;
  def.width = w;
  def.height = h;
  def.palette = testPalette(std::max(frames, 2));
  for (int i = 0; i < frames; ++i) {
    GifFrameDef f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(i));
    f.delayCs = delayCs;
    def.frames.push_back(f);
  }
  return encodeGif(def);
}

/// A still picture (PNG) of one colour.
inline std::string stillPng(Color c, int w = 6, int h = 4) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) {
    px.push_back(static_cast<std::uint8_t>(c.r * 255 + 0.5f));
    px.push_back(static_cast<std::uint8_t>(c.g * 255 + 0.5f));
    px.push_back(static_cast<std::uint8_t>(c.b * 255 + 0.5f));
    px.push_back(255);
  }
  return Texture::fromPixels(w, h, std::move(px)).encodePng();
}

/// The promotion service on 127.0.0.1 (ephemeral port): every GET path gets the reply set for
/// it (404 otherwise); `chunkDelayMs` sends the body slowly, in 64-byte pieces.
class PromotionService {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    int chunkDelayMs = 0;
  };

  PromotionService() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Reply r;
      {
        std::lock_guard lock(m_);
        ++hits_[req.path];
        order_.push_back(req.path);
        auto it = replies_.find(req.path);
        if (it == replies_.end()) {
          res.status = 404;
          return;
        }
        r = it->second;
      }
      res.status = r.status;
      if (r.chunkDelayMs <= 0) {
        res.set_content(r.body, "application/octet-stream");
        return;
      }
      auto body = std::make_shared<std::string>(r.body);
      int delay = r.chunkDelayMs;
      res.set_content_provider(body->size(), "application/octet-stream",
                               [body, delay](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                 size_t n = std::min<size_t>(64, length);
                                 sink.write(body->data() + offset, n);
                                 return true;
                               });
    });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PromotionService() {
    server_.stop();
    thread_.join();
  }
  PromotionService(const PromotionService&) = delete;
  PromotionService& operator=(const PromotionService&) = delete;

  /// "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  /// Sets the reply of a path.
  void reply(const std::string& path, std::string body, int status = 200, int chunkDelayMs = 0) {
    std::lock_guard lock(m_);
    replies_[path] = {status, std::move(body), chunkDelayMs};
  }
  /// Requests seen for a path.
  int hits(const std::string& path) {
    std::lock_guard lock(m_);
    return hits_[path];
  }
  /// Every path asked for, in order.
  std::vector<std::string> order() {
    std::lock_guard lock(m_);
    return order_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
  std::vector<std::string> order_;
};

/// Drives the HTTP client once per frame, as the game loop does.
class PromotionHttpPump : public Subsystem {
 public:
  void pollEvents(Engine&) override { HttpClient::shared().poll(); }
};

/// A headless engine with a promotion cache whose data folder is a fresh temporary folder.
class PromotionEngine {
 public:
  explicit PromotionEngine(const std::filesystem::path& dataFolder) {
    files::setDataFolder(dataFolder);
    engine_ = std::make_unique<Engine>();
    engine_->renderingEnabled = false;
    engine_->addSubsystem(std::make_unique<PromotionHttpPump>());
    runner_ = std::make_unique<Runner>(*engine_);
    cache_ = engine_->create("SaveLoad")->add<SaveLoad>();
  }
  ~PromotionEngine() {
    runner_.reset();
    engine_.reset();
    files::resetFolders();
  }
  Engine& engine() { return *engine_; }
  Runner& runner() { return *runner_; }
  SaveLoad& cache() { return *cache_; }
  /// Runs frames until `done` holds or 10 s of real time pass; returns whether it held.
  bool until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      runner_->frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

 private:
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Runner> runner_;
  SaveLoad* cache_ = nullptr;
};

}  // namespace brim::test
