// The desktop ad network: house ads painted on canvases above the game, loads that take a while on
// a worker thread and may fail, as a mobile ads SDK behaves from the game's point of view.
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ads.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace brim::ads {
namespace {

// Canvas orders: the banner above the game's panels, full-screen ads above everything.
constexpr int kBannerOrder = 900;
constexpr int kFullScreenOrder = 950;
// Design units per dp: the canvas is 1080 units across, a phone about 360 dp.
constexpr float kDpScale = 3;

HouseAdArt& houseArt() {
  static HouseAdArt art;
  return art;
}

// Runs load results on worker threads after the configured delay. Threads end early (without
// raising anything) when the network goes, so nothing outlives it.
class Loader {
 public:
  ~Loader() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (Worker& w : workers_) w.thread.join();
  }

  void after(float seconds, std::function<void()> fn) {
    prune();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Whole microseconds: a float duration would be added to the clock in float and lose the
    // precision of short waits.
    auto delay = std::chrono::microseconds(seconds > 0 ? static_cast<long long>(std::llround(seconds * 1e6)) : 0);
    workers_.push_back({std::thread([this, delay, fn = std::move(fn), done] {
                          {
                            std::unique_lock lock(mutex_);
                            if (wake_.wait_for(lock, delay, [this] { return stopping_; })) {
                              *done = true;
                              return;
                            }
                          }
                          fn();
                          *done = true;
                        }),
                        done});
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Joins the threads that have finished, so a long run does not pile them up.
  void prune() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (*it->done) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<Worker> workers_;
};

// Load states of one ad, written by the worker and read by the main thread.
enum State : int { kIdle, kLoading, kLoaded, kShown, kDestroyed };

// What every load shares: the worker threads, the fill draw and the settings read at load time.
struct Shared {
  Loader loader;
  device::Random fill{0xad5eed};

  // Starts a load of the ad whose state is `state`: after the delay, on a worker thread, the state
  // becomes loaded and `loaded` runs, or it goes back to idle and `failed(message)` runs. An ad given
  // up meanwhile (no longer loading) hears nothing.
  void load(std::shared_ptr<std::atomic<int>> state, std::function<void()> loaded,
            std::function<void(std::string)> failed) {
    const Settings& s = settings();
    bool filled = s.adFillRate >= 1 || fill.range(0, 1) < s.adFillRate;
    std::string message = s.adFailureMessage;
    *state = kLoading;
    loader.after(s.adLoadDelay, [state, filled, message, loaded = std::move(loaded), failed = std::move(failed)] {
      int expected = kLoading;
      if (!state->compare_exchange_strong(expected, filled ? kLoaded : kIdle)) return;
      if (filled && loaded) loaded();
      if (!filled && failed) failed(message);
    });
  }
};

Entity* uiRect(Engine& e, const char* name, Entity* parent, RectTransformDef def) {
  Entity* x = e.create(name, parent);
  x->add<RectTransform>(def);
  return x;
}

Label* uiLabel(Engine& e, const char* name, Entity* parent, RectTransformDef def, std::string text, float size,
               Color color = {1, 1, 1, 1}) {
  return uiRect(e, name, parent, def)
      ->add<Label>(LabelDef{.text = std::move(text), .fontSize = size, .color = color, .bold = true});
}

// A full-screen canvas of its own that survives scene loads until the ad closes.
Entity* fullScreenCanvas(Engine& e, const char* name) {
  Entity* root = e.create(name);
  root->add<Canvas>(CanvasDef{.sortingOrder = kFullScreenOrder});
  e.keepAcrossScenes(root);
  return root;
}

// The round close control in the top-right corner.
Button* closeButton(Engine& e, Entity* parent) {
  Entity* b = uiRect(e, "AdClose", parent, anchoredRect({1, 0}, {-90, 90}, {120, 120}));
  b->add<Image>(ImageDef{.color = {0, 0, 0, 0.6f}, .raycastTarget = true});
  Button* button = b->add<Button>();
  uiLabel(e, "X", b, fillParent(), "X", 70);
  return button;
}

// ---------------------------------------------------------------------------------------------
// Banner

class DesktopBanner;

// Shows the strip while the view is visible and has an ad.
class BannerStrip final : public Component {
 public:
  std::shared_ptr<std::atomic<int>> state;
  std::shared_ptr<std::atomic<bool>> visible;
  Ref<Entity> strip;
  void update() override {
    bool on = *visible && *state == kLoaded;
    if (Entity* s = strip.get(); s && s->activeSelf() != on) s->setActive(on);
  }
};

class DesktopBanner final : public BannerView {
 public:
  DesktopBanner(std::shared_ptr<Shared> shared, AdSize size, AdPosition position)
      : shared_(std::move(shared)), size_(size), position_(position) {}
  ~DesktopBanner() override {
    if (Entity* c = canvas_.get()) c->engine().destroy(c);
  }

  void LoadAd(const AdRequest&) override { shared_->load(state_, OnAdLoaded, OnAdFailedToLoad); }
  void Show() override {
    *visible_ = true;
    ensureStrip();
  }
  void Hide() override { *visible_ = false; }

 private:
  void ensureStrip() {
    if (canvas_ || !Engine::exists()) return;
    Engine& e = Engine::current();
    Entity* root = e.create("AdBannerCanvas");
    root->add<Canvas>(CanvasDef{.sortingOrder = kBannerOrder});
    e.keepAcrossScenes(root);
    Vec2 px{size_.width * kDpScale, size_.height * kDpScale};
    bool bottom = position_ == AdPosition::Bottom;
    Entity* strip = uiRect(e, "AdBanner", root, anchoredRect({0.5f, bottom ? 1.0f : 0.0f},
                                                             {0, bottom ? -px.y / 2 : px.y / 2}, px));
    const Texture& art = houseArt().banner;
    strip->add<Image>(ImageDef{.texture = art, .color = art.valid() ? Color{1, 1, 1, 1} : Color{0.1f, 0.3f, 0.6f, 1},
                               .raycastTarget = true});
    if (!art.valid()) uiLabel(e, "Text", strip, fillParent(), "Ad", 60);
    strip->setActive(false);
    auto* c = root->add<BannerStrip>();
    c->state = state_;
    c->visible = visible_;
    c->strip = strip;
    canvas_ = root;
  }

  std::shared_ptr<Shared> shared_;
  AdSize size_;
  AdPosition position_;
  std::shared_ptr<std::atomic<int>> state_ = std::make_shared<std::atomic<int>>(kIdle);
  std::shared_ptr<std::atomic<bool>> visible_ = std::make_shared<std::atomic<bool>>(false);
  Ref<Entity> canvas_;
};

// ---------------------------------------------------------------------------------------------
// Interstitial

// The interstitial on screen: the house ad card; the close control appears after the countdown,
// counted in real time (the game's time stands still while the ad is open).
class InterstitialScreen final : public Component {
 public:
  float left = 0;
  Ref<Label> countdown;
  Ref<Entity> close;
  void update() override {
    if (left <= 0) return;
    left -= clocks().unscaledDeltaTime;
    if (left > 0) {
      if (Label* l = countdown.get()) l->setText(std::to_string(static_cast<int>(left) + 1));
      return;
    }
    if (Label* l = countdown.get()) l->entity().setActive(false);
    if (Entity* c = close.get()) c->setActive(true);
  }
};

class DesktopInterstitial final : public InterstitialAd {
 public:
  explicit DesktopInterstitial(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~DesktopInterstitial() override { *state_ = kDestroyed; }

  void LoadAd(const AdRequest&) override {
    if (*state_ == kDestroyed) return;
    shared_->load(state_, OnAdLoaded, OnAdFailedToLoad);
  }
  bool IsLoaded() const override { return *state_ == kLoaded; }
  void Show() override {
    if (*state_ != kLoaded || !Engine::exists()) return;
    *state_ = kShown;
    Engine& e = Engine::current();
    Entity* root = fullScreenCanvas(e, "AdInterstitial");
    uiRect(e, "Dim", root, fillParent())->add<Image>(ImageDef{.color = {0.02f, 0.04f, 0.1f, 0.92f}, .raycastTarget = true});
    Entity* card = uiRect(e, "AdCard", root, anchoredRect({0.5f, 0.5f}, {0, 0}, {960, 1280}));
    const Texture& art = houseArt().interstitial;
    card->add<Image>(ImageDef{.texture = art, .color = art.valid() ? Color{1, 1, 1, 1} : Color{0.2f, 0.45f, 0.85f, 1},
                              .preserveAspect = true});
    uiLabel(e, "AdTag", root, anchoredRect({0, 0}, {80, 60}, {120, 60}), "Ad", 40, {1, 1, 1, 0.8f});
    auto* screen = root->add<InterstitialScreen>();
    screen->left = settings().adCloseSeconds;
    screen->countdown = uiLabel(e, "AdCountdown", root, anchoredRect({1, 0}, {-90, 90}, {120, 120}),
                                std::to_string(static_cast<int>(screen->left) + 1), 60);
    Button* close = closeButton(e, root);
    close->entity().setActive(screen->left <= 0);
    screen->close = &close->entity();
    close->addListener([this, state = state_, root = Ref<Entity>(root)] {
      if (Entity* r = root.get()) r->engine().destroy(r);
      // The ad object may have been given up meanwhile; then nobody listens any more.
      if (*state == kShown && OnAdClosed) OnAdClosed();
    });
    screen_ = root;
    if (OnAdOpening) OnAdOpening();
  }
  void Destroy() override {
    *state_ = kDestroyed;
    if (Entity* r = screen_.get()) r->engine().destroy(r);
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<int>> state_ = std::make_shared<std::atomic<int>>(kIdle);
  Ref<Entity> screen_;
};

// ---------------------------------------------------------------------------------------------
// Rewarded video

// The video on screen: the picture bobs and turns, the bar fills; at the end the reward is
// earned and the close control stays for the player to leave.
class VideoScreen final : public Component {
 public:
  float length = 5;
  float elapsed = 0;
  bool rewarded = false;
  Ref<Slider> bar;
  Ref<Label> caption;
  Ref<Entity> picture;
  std::function<void()> onEnd;
  void update() override {
    if (rewarded) return;
    elapsed += clocks().unscaledDeltaTime;
    float t = length > 0 ? elapsed / length : 1;
    if (Slider* s = bar.get()) s->setValue(t < 1 ? t : 1);
    if (Entity* p = picture.get()) {
      float phase = elapsed * 3.0f;
      p->setLocalScale({1 + 0.06f * std::sin(phase), 1 + 0.06f * std::sin(phase), 1});
      p->setLocalEuler({0, 0, 8 * std::sin(phase * 0.5f)});
    }
    if (t < 1) {
      if (Label* l = caption.get())
        l->setText("Reward in " + std::to_string(static_cast<int>(length - elapsed) + 1) + " s");
      return;
    }
    rewarded = true;
    if (Label* l = caption.get()) l->setText("Reward earned! Close the ad to go on.");
    if (onEnd) onEnd();
  }
};

class DesktopVideo final : public RewardBasedVideoAd {
 public:
  explicit DesktopVideo(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  void LoadAd(const AdRequest&, const std::string&) override {
    if (*state_ == kLoading || *state_ == kLoaded) return;  // one video at a time, as the SDK does
    shared_->load(state_, OnAdLoaded, OnAdFailedToLoad);
  }
  bool IsLoaded() const override { return *state_ == kLoaded; }
  void Show() override {
    if (*state_ != kLoaded || !Engine::exists()) return;
    *state_ = kIdle;
    Engine& e = Engine::current();
    Entity* root = fullScreenCanvas(e, "AdVideo");
    uiRect(e, "Screen", root, fillParent())->add<Image>(ImageDef{.color = {0.03f, 0.03f, 0.06f, 1}, .raycastTarget = true});
    Entity* pic = uiRect(e, "AdPicture", root, anchoredRect({0.5f, 0.5f}, {0, -120}, {760, 760}));
    const Texture& art = houseArt().video;
    pic->add<Image>(ImageDef{.texture = art, .color = art.valid() ? Color{1, 1, 1, 1} : Color{0.3f, 0.6f, 0.95f, 1},
                             .preserveAspect = true});
    Entity* barEntity = uiRect(e, "AdProgress", root, anchoredRect({0.5f, 1}, {0, -260}, {860, 36}));
    barEntity->add<Image>(ImageDef{.color = {1, 1, 1, 0.25f}});
    Slider* bar = barEntity->add<Slider>(SliderDef{.value = 0});
    Entity* fill = uiRect(e, "Fill", barEntity, fillParent());
    fill->add<Image>(ImageDef{.color = {1.0f, 0.78f, 0.2f, 1}});
    bar->setFillRect(fill->get<RectTransform>());
    auto* screen = root->add<VideoScreen>();
    screen->length = settings().adVideoSeconds;
    screen->bar = bar;
    screen->picture = pic;
    screen->caption = uiLabel(e, "AdCaption", root, anchoredRect({0.5f, 1}, {0, -170}, {1000, 80}), "", 46);
    screen->onEnd = [this] {
      if (OnAdRewarded) OnAdRewarded("Reward", 1);
    };
    uiLabel(e, "AdTag", root, anchoredRect({0, 0}, {80, 60}, {120, 60}), "Ad", 40, {1, 1, 1, 0.8f});
    Button* close = closeButton(e, root);
    close->addListener([this, root = Ref<Entity>(root)] {
      if (Entity* r = root.get()) r->engine().destroy(r);
      if (OnAdClosed) OnAdClosed();
    });
    if (OnAdOpening) OnAdOpening();
    if (OnAdStarted) OnAdStarted();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<int>> state_ = std::make_shared<std::atomic<int>>(kIdle);
};

// ---------------------------------------------------------------------------------------------

class DesktopNetwork final : public AdNetwork {
 public:
  std::unique_ptr<BannerView> createBanner(const std::string&, AdSize size, AdPosition position) override {
    return std::make_unique<DesktopBanner>(shared_, size, position);
  }
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_unique<DesktopInterstitial>(shared_);
  }
  RewardBasedVideoAd& rewardBasedVideo() override { return video_; }

 private:
  // Declared first so that the worker threads are joined last, after the ads that feed them.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  DesktopVideo video_{shared_};
};

std::unique_ptr<AdNetwork>& installed() {
  static std::unique_ptr<AdNetwork> n;
  return n;
}

}  // namespace

AdNetwork& network() {
  auto& n = installed();
  if (!n) n = makeDesktopNetwork();
  return *n;
}

void setNetwork(std::unique_ptr<AdNetwork> n) { installed() = std::move(n); }

void setHouseAdArt(HouseAdArt art) { houseArt() = std::move(art); }

std::unique_ptr<AdNetwork> makeDesktopNetwork() { return std::make_unique<DesktopNetwork>(); }

}  // namespace brim::ads
