#include "app/rewards_ads.h"

#include <cmath>
#include <string>

#include "ads/ad_manager.h"
#include "ads/google_mobile_ads_manager.h"
#include "app/art.h"
#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "app/rewards_art.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "play/play_hooks.h"
#include "progress/button_manager.h"
#include "progress/escape.h"
#include "progress/pictures.h"
#include "progress/progress_hooks.h"
#include "progress/shell.h"
#include "rewards/app_controller.h"
#include "rewards/spin_wheel.h"

namespace brim {
namespace {

using namespace widgets;
namespace mart = menu_art;

constexpr const char* kWheelPicture = "PrizeWheel";
constexpr const char* kPointerPicture = "WheelPointer";
// The wheel panel draws above the scene's own canvases and the main menu's overlay.
constexpr int kWheelPanelOrder = 30;

// The spin's easing: fast at first, slowing gently to a stop.
float easeOut(float p) {
  float q = 1 - std::clamp(p, 0.0f, 1.0f);
  return 1 - q * q * q;
}

// Binds a button to a command of the wheel panel's command holder.
std::function<void()> command(ButtonManager* bm, void (ButtonManager::*fn)()) {
  return [ref = Ref<ButtonManager>(bm), fn] {
    if (ButtonManager* b = ref.get()) (b->*fn)();
  };
}

// The wheel panel's command holder in the active scene, or nullptr.
ButtonManager* wheelCommands() {
  if (!Engine::exists()) return nullptr;
  Entity* e = Engine::current().findIncludingInactive(kWheelCommandsName);
  return e ? e->get<ButtonManager>() : nullptr;
}

// The pictures the wheel panel uses, registered once (also when a scene is built without the menus).
void registerRewardPictures() {
  if (!pictures::hasPicture(mart::kCard)) menu_art::registerMenuPictures();
  if (pictures::hasPicture(kWheelPicture)) return;
  // With their sizes: the wheel panel is built hidden, so the pictures wait until it first opens.
  pictures::registerPicture(kWheelPicture, 640, 640, [] { return rewards_art::wheel(kWheelPrizes); });
  pictures::registerPicture(kPointerPicture, 120, 140, [] { return rewards_art::pointer(); });
}

}  // namespace

void buildAdObjects(Engine& e) {
  // The desktop ad network's house ads advertise the game's own levels.
  const rewards_art::HouseAds& art = rewards_art::houseAds();
  ads::setHouseAdArt({.banner = art.banner, .interstitial = art.interstitial, .video = art.video});
  Entity* adapterEntity = e.create("GoogleMobileAdsManager");
  auto* adapter = adapterEntity->add<GoogleMobileAdsManager>();
  adapter->AndroidBannerAdUnitID = "brimlet-banner";
  adapter->AndroidInterstitialAdUnitID = "brimlet-interstitial";
  adapter->AndroidRewardedVideoAdUnitID = "brimlet-rewarded";
  adapter->loadAttempts = kRewardedVideoLoadAttempts;

  // The waiting overlay: a dim layer with a turning spinner while an ad is fetched.
  Entity* root = canvas(e, "AdManager", 940);
  Entity* overlay = rect(e, "Preloader", root, fillParent());
  picture(e, "Dim", overlay, fillParent(), "", Color{0.02f, 0.06f, 0.16f, 0.7f}, true);
  picture(e, "Spinner", overlay, middle({0, 0}, {180, 180}), mart::kSpinner)->entity().add<Loading>()->angle = -6;
  label(e, "Text", overlay, middle({0, 170}, {800, 80}), caption("Loading ad...", 52));
  root->add<AdManager>()->preloader = overlay;
}

ButtonManager* buildWheelPanel(Engine& e) {
  registerRewardPictures();
  Entity* root = canvas(e, "WheelCanvas", kWheelPanelOrder);
  auto* bm = e.create(kWheelCommandsName)->add<ButtonManager>();
  Entity* panel = rect(e, "FreeSpinPanel", root, fillParent());
  picture(e, "Dim", panel, fillParent(), "", Color{0.02f, 0.08f, 0.22f, 0.72f}, true);
  picture(e, "Card", panel, middle({0, 40}, {960, 1500}), mart::kCard)->preserveAspect = false;
  Image* ribbon = picture(e, "Ribbon", panel, middle({0, -690}, {800, 180}), mart::kRibbon);
  ribbon->preserveAspect = false;
  label(e, "Text", &ribbon->entity(), fillParent(80, 0, 80, 36), caption("PRIZE WHEEL", 72));

  // The balances, refreshed by the wheel when it starts and when it pays.
  for (auto [name, x, icon] : {std::tuple{"WheelCoins", -200.0f, mart::kCoin}, std::tuple{"WheelHints", 200.0f, mart::kIconHint}}) {
    Image* pill = picture(e, name, panel, middle({x, -520}, {320, 104}), mart::kTopBar);
    pill->preserveAspect = false;
    picture(e, "Icon", &pill->entity(), anchoredRect({0, 0.5f}, {12, 0}, {86, 86}), icon);
    Label* l = label(e, std::string(name) == "WheelCoins" ? kCoinToShowName : kHintsToShowName, &pill->entity(),
                     fillParent(104, 0, 30, 6), caption("0", 56));
    l->def.hAlign = HAlign::Right;
  }

  // The wheel and its pointer.
  Entity* wheelEntity = rect(e, "Wheel", panel, middle({0, -70}, {760, 760}));
  wheelEntity->add<Image>(ImageDef{.texture = pictures::load(kWheelPicture), .preserveAspect = true});
  auto* wheel = wheelEntity->add<SpinWheel>();
  wheel->prize = kWheelPrizes;
  wheel->animationCurves = easeOut;
  picture(e, "Pointer", panel, middle({0, -440}, {110, 128}), kPointerPicture);

  Label* message = label(e, "ShowText", panel, middle({0, 370}, {880, 90}),
                         LabelDef{.text = "", .fontSize = 56, .color = kNavy, .bold = true});
  Button* spin = button(e, "SpinButton", panel, middle({0, 540}, {520, 180}), mart::kButtonGreen, "", "SPIN", 84,
                        command(bm, &ButtonManager::ClickFreeSpin));
  Button* again = button(e, "SpinAgain", panel, middle({0, 540}, {680, 180}), mart::kButtonOrange, mart::kIconVideo,
                         "SPIN AGAIN", 62, command(bm, &ButtonManager::spinAgain));
  Button* back = button(e, "SpinBack", panel, middle({400, -640}, {150, 150}), mart::kRoundOrange, mart::kIconClose, "",
                        0, command(bm, &ButtonManager::CloseFreeSpinPanel));
  again->entity().setActive(false);

  wheel->t = message;
  wheel->spinAgainRef = &again->entity();
  wheel->spinBack = &back->entity();
  // Escape closes the wheel like its back button, and only while that button is shown (not
  // during a spin, whose prize is paid when the wheel stops).
  panel->add<ClosablePanel>()->onClose = [bmRef = Ref<ButtonManager>(bm), backRef = Ref<Entity>(&back->entity())] {
    Entity* backButton = backRef.get();
    if (ButtonManager* b = bmRef.get(); b && backButton && backButton->activeInHierarchy()) b->CloseFreeSpinPanel();
  };
  bm->FreeSpinPanel = panel;
  bm->SpinButton = &spin->entity();
  bm->SpinAgain = &again->entity();
  bm->ShowText = &message->entity();
  panel->setActive(false);
  return bm;
}

void addMainMenuRewards(Engine& e) {
  buildWheelPanel(e);
  e.create("AppController")->add<AppController>();
  e.create("ShowBanner")->add<ShowBanner>();
}

void addLevelAds(Engine& e) { e.create("NoBannerInPlay")->add<NoBannerInPlay>(); }

void addLevelCompleteFreeSpin(Engine& e, Entity* levelCanvas) {
  Entity* panel = levelCanvas ? levelCanvas->findChild("LevelComplete") : nullptr;
  if (!panel) return;
  // In the level scene's own look; the wheel panel is built on the first press only, so a level
  // build (the verifier builds thousands) costs no wheel.
  Entity* free = rect(e, "FreeSpinButton", panel, middle({0, 470}, {440, 140}));
  free->add<Image>(ImageDef{.texture = brim::art::button({1.0f, 0.6f, 0.2f, 1}, 220, 70), .raycastTarget = true});
  free->add<Button>()->addListener([] {
    if (!Engine::exists()) return;
    ButtonManager* bm = wheelCommands();
    if (!bm) bm = buildWheelPanel(Engine::current());
    bm->FreeSpinPanelOpener();
  });
  label(e, "Text", free, fillParent(), caption("FREE SPIN", 56));
  free->setActive(false);
  e.create("ActiveFreeButton")->add<ActiveFreeButton>()->free = free;
}

void connectRewardsAndAds() {
  registerRewardPictures();
  connectAdHooks();
  play_hooks::showFreeSpin = [] {
    if (ActiveFreeButton::instance) ActiveFreeButton::instance->activatethebutton();
  };
  progress_hooks::spinWheel = [] {
    if (SpinWheel::instance) SpinWheel::instance->callSpin();
  };
  progress_hooks::openPrizeWheel = [] {
    if (ButtonManager* bm = wheelCommands()) bm->FreeSpinPanelOpener();
  };
  play_hooks::levelCompleted = [](const std::string& version, const std::string& level, int score) {
    analytics::progressionEvent(analytics::ProgressionStatus::Complete, version, level, score);
  };
  progress_hooks::levelStarted = [](const std::string& version, const std::string& level) {
    analytics::progressionEvent(analytics::ProgressionStatus::Start, version, level);
  };
}

}  // namespace brim
