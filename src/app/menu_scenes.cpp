// The menu scenes: the start scene with the persistent objects and the splash, the main menu with
// its settings panel and overlay, and the level list with its button template.
#include <optional>
#include <string>

#include "app/game_scenes.h"
#include "app/escape_wiring.h"
#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "app/rewards_ads.h"
#include "app/share_rate_ui.h"
#include "app/sounds.h"
#include "app/online_scenes.h"
#include "app/promotion_ui.h"
#include "level_data/data_handler.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/button_manager.h"
#include "state/keys.h"
#include "progress/level_select.h"
#include "progress/progress_hooks.h"
#include "progress/scenes.h"
#include "progress/shell.h"

namespace brim {
namespace {

using namespace widgets;
namespace art = menu_art;

// Music volume the scene gives the music player before any ad changes it.
constexpr float kMusicStartVolume = 0.6f;

// Shows an integer key of the player state in the label on its entity.
class BalanceLabel : public Component {
 public:
  explicit BalanceLabel(std::string key) : key_(std::move(key)) {}
  // Every frame, so a prize or a bought hint shows at once.
  void update() override {
    int value = prefs().getInt(key_);
    if (value == shown_) return;
    shown_ = value;
    if (auto* l = entity().get<Label>()) l->setText(std::to_string(value));
  }

 private:
  std::string key_;
  std::optional<int> shown_;
};

// Opens the main menu once the splash has been seen.
class SplashFlow : public Component {
 public:
  void start() override {
    invoke("MainMenu", kSplashSeconds, [this] { engine().loadScene(scenes::kMainMenu); });
  }
};

// The free-spin button opens the prize wheel (free, or for a rewarded video when the day's free
// spin is used).
void freeSpin() {
  if (progress_hooks::openPrizeWheel) progress_hooks::openPrizeWheel();
}

// The title "Brimlet" in the game's logo style.
Label* logo(Engine& e, Entity* parent, RectTransformDef where, float size) {
  return label(e, "Title", parent, where,
               LabelDef{.text = "Brimlet", .fontSize = size, .color = kWhite, .bold = true,
                        .outlineWidth = size * 0.055f, .outlineColor = kDeepBlue,
                        .shadowOffset = {0, size * 0.06f}, .shadowColor = {0.02f, 0.1f, 0.3f, 0.45f}});
}

// A ribbon with a caption, for panel and screen titles.
Entity* ribbon(Engine& e, Entity* parent, RectTransformDef where, const std::string& text) {
  Image* r = picture(e, "Ribbon", parent, where, art::kRibbon);
  r->preserveAspect = false;
  float h = where.sizeDelta.y;
  label(e, "Text", &r->entity(), fillParent(80, 0, 80, h * 0.2f), caption(text, h * 0.4f));
  return &r->entity();
}

// A dark full-screen layer that keeps touches from what lies behind a panel.
Image* dim(Engine& e, Entity* parent) {
  return picture(e, "Dim", parent, fillParent(), "", Color{0.02f, 0.08f, 0.22f, 0.62f}, true);
}

// ---------------------------------------------------------------------------------------------
// Start scene

void buildPersistentObjects(Engine& e) {
  // The data holder carries the music player.
  Entity* holder = e.create("DataHandler");
  holder->add<AudioSource>(AudioSourceDef{.clip = makeMusic(), .loop = true, .volume = kMusicStartVolume});
  holder->add<DataHandler>();

  // DontDestroy keeps the splash and shows it only while the start scene is loaded.
  Entity* keeper = canvas(e, "DontDestroy", 100);
  Entity* splash = rect(e, "Splash", keeper, fillParent());
  background(e, splash, art::kMenuBackground)->raycastTarget = true;
  logo(e, splash, top({0, 560}, {1000, 260}), 200);
  picture(e, "HeroGlass", splash, top({0, 1060}, {560, 560}), art::kHeroGlass);
  Image* spin = picture(e, "Spinner", splash, bottom({0, 300}, {150, 150}), art::kSpinner);
  spin->entity().add<Loading>()->angle = -6;
  keeper->add<DontDestroy>()->targetObject = splash;

  // The connection popup: hidden panels on a canvas of its own.
  Entity* root = canvas(e, "Connecting", 200);
  Entity* popupCanvas = rect(e, "ConnectingCanvas", root, fillParent());
  dim(e, popupCanvas);
  Entity* connecting = rect(e, "ConnectingPanel", popupCanvas, middle({0, 0}, {760, 420}));
  picture(e, "Card", connecting, fillParent(), art::kCard)->preserveAspect = false;
  label(e, "Text", connecting, fillParent(40, 60, 40, 200),
        LabelDef{.text = "Connecting...", .fontSize = 64, .color = kNavy, .bold = true});
  picture(e, "Spinner", connecting, bottom({0, 120}, {120, 120}), art::kSpinner, kDeepBlue)
      ->entity().add<Loading>();
  Entity* failed = rect(e, "FailedPanel", popupCanvas, middle({0, 0}, {760, 480}));
  picture(e, "Card", failed, fillParent(), art::kCard)->preserveAspect = false;
  label(e, "Text", failed, fillParent(40, 50, 40, 230),
        LabelDef{.text = "Could not connect", .fontSize = 60, .color = kNavy, .bold = true});
  Entity* popUp = rect(e, "PopUpPanel", popupCanvas, bottom({0, 260}, {900, 150}));
  Image* popUpImage = popUp->add<Image>();
  label(e, "Text", popUp, fillParent(), caption("No internet connection", 54));
  auto* popup = root->add<Connecting>();
  button(e, "CloseButton", failed, bottom({0, 130}, {380, 140}), art::kButtonBlue, "",
         "CLOSE", 60, [ref = Ref<Connecting>(popup)] {
           if (Connecting* c = ref.get()) c->Close();
         });
  popup->failedPanel = failed;
  popup->connectingPanel = connecting;
  popup->popUpPanel = popUpImage;
  popup->canvasObj = popupCanvas;
  connecting->setActive(false);
  failed->setActive(false);
  popUp->setActive(false);
  popupCanvas->setActive(false);
  buildAdObjects(e);

  buildSocialLogin(e);
  addPromotionObjects(e);
}

// ---------------------------------------------------------------------------------------------
// Main menu

// The settings panel with the two switches; each close button carries its own command holder.
Entity* buildSettingsPanel(Engine& e, Entity* canvasRoot, ButtonManager* bm) {
  Entity* panel = rect(e, "SettingsPanel", canvasRoot, fillParent());
  dim(e, panel);
  picture(e, "Card", panel, anchoredRect({0.5f, 0.5f}, {0, 20}, {880, 1000}), art::kCard)->preserveAspect = false;
  ribbon(e, panel, anchoredRect({0.5f, 0.5f}, {0, -450}, {780, 175}), "SETTINGS");
  Ref<ButtonManager> ref(bm);
  Button* sfx = button(e, "SfxButton", panel, anchoredRect({0.5f, 0.5f}, {0, -170}, {620, 200}), art::kButtonOrange,
                       "", kSfxOnText, 68, [ref] {
                         if (ButtonManager* b = ref.get()) b->SfxSwitch();
                       });
  Button* bgm = button(e, "BgmButton", panel, anchoredRect({0.5f, 0.5f}, {0, 80}, {620, 200}), art::kButtonPink, "",
                       kMusicOnText, 68, [ref] {
                         if (ButtonManager* b = ref.get()) b->BgmSwitch();
                       });
  label(e, "Note", panel, anchoredRect({0.5f, 0.5f}, {0, 245}, {760, 70}),
        // A read-only or full store keeps the run's progress in memory only: say so.
        LabelDef{.text = prefs().isPersistent() ? "Saved on this device" : "Progress cannot be saved", .fontSize = 40,
                 .color = {0.35f, 0.45f, 0.6f, 1}});
  for (auto [name, where, face, icon, text] :
       {std::tuple{"CloseButton", anchoredRect({0.5f, 0.5f}, {390, -415}, {140, 140}), art::kRoundOrange,
                   art::kIconClose, ""},
        std::tuple{"DoneButton", anchoredRect({0.5f, 0.5f}, {0, 400}, {420, 160}), art::kButtonGreen, "", "DONE"}}) {
    Button* close = button(e, name, panel, where, face, icon, text, 64, nullptr);
    auto* own = close->entity().add<ButtonManager>();
    close->addListener([r = Ref<ButtonManager>(own)] {
      if (ButtonManager* b = r.get()) b->Close();
    });
  }
  bm->SettingsPanel = panel;
  bm->SFXText = &sfx->entity();
  bm->SettingsText = &sfx->entity();
  bm->BGMText = &bgm->entity();
  panel->setActive(false);
  return panel;
}

// "Canvas1": the main menu's overlay with the balances and the free-spin button.
Entity* buildOverlay(Engine& e) {
  Entity* root = canvas(e, kOverlayTemplate, 5);
  struct Pill {
    const char* name;
    float x;
    const char* icon;
    const char* key;
  };
  for (const Pill& p : {Pill{"CoinsPill", -330, art::kCoin, keys::Coins},
                        Pill{"HintsPill", -10, art::kIconHint, keys::HintCount}}) {
    Image* pill = picture(e, p.name, root, top({p.x, 100}, {300, 100}), art::kTopBar);
    pill->preserveAspect = false;
    picture(e, "Icon", &pill->entity(), anchoredRect({0, 0.5f}, {10, 0}, {84, 84}), p.icon);
    Label* l = label(e, "Value", &pill->entity(), fillParent(100, 0, 30, 6), caption("0", 52));
    l->def.hAlign = HAlign::Right;
    l->entity().add<BalanceLabel>(p.key);
  }
  button(e, "FreeSpinButton", root, top({410, 110}, {170, 170}), art::kRoundOrange, art::kIconWheel,
         "", 0, freeSpin);
  label(e, "FreeSpinText", root, top({410, 225}, {240, 60}), caption("FREE SPIN", 38));
  return root;
}

// ---------------------------------------------------------------------------------------------
// Level list

// "LevelButton": an open or locked tile with the level number (child 0) and the stars (child 1).
Entity* buildLevelButton(Engine& e) {
  Entity* b = e.create(kLevelButtonTemplate);
  b->add<RectTransform>(anchoredRect({0.5f, 0.5f}, {0, 0}, {130, 120}));
  b->add<Image>(ImageDef{.raycastTarget = true});
  // A locked tile keeps its own grey look rather than the faded disabled tint.
  Button* button = b->add<Button>(ButtonDef{.colors = {.disabled = {0.92f, 0.92f, 0.92f, 1}}});
  auto* level = b->add<LockedLevels>();
  button->addListener([ref = Ref<LockedLevels>(level)] {
    if (LockedLevels* l = ref.get()) l->LevelMenu();
  });
  label(e, "Label", b, fillParent(4, 6, 4, 42), caption("", 56));
  Entity* stars = rect(e, "Stars", b, bottom({0, 30}, {105, 32}));
  for (int i = 0; i < 3; ++i)
    picture(e, ("Star" + std::to_string(i + 1)).c_str(), stars,
            anchoredRect({0.5f, 0.5f}, {-35.0f + 35 * i, -1}, {34, 34}), art::kStarOn);
  return b;
}

}  // namespace

void buildStartScene(Engine& engine) {
  buildPersistentObjects(engine);
  engine.create("StartFlow")->add<SplashFlow>();
}

void buildMainMenu(Engine& e) {
  Entity* root = canvas(e, "MenuCanvas", 0);
  background(e, root, art::kMenuBackground);
  auto* bm = e.create("ButtonManager")->add<ButtonManager>();
  Ref<ButtonManager> ref(bm);
  logo(e, root, top({0, 390}, {1000, 260}), 190);
  label(e, "Tagline", root, top({0, 565}, {940, 80}),
        LabelDef{.text = "Draw a line. Fill the glass.", .fontSize = 54, .color = kNavy, .bold = true});
  picture(e, "HeroGlass", root, top({0, 940}, {600, 600}), art::kHeroGlass);
  button(e, "PlayButton", root, top({0, 1385}, {600, 210}), art::kButtonGreen, art::kIconPlay,
         "PLAY", 100, [ref] {
           if (ButtonManager* b = ref.get()) b->Play();
         });
  button(e, "SettingsButton", root, top({0, 1620}, {520, 170}), art::kButtonBlue,
         art::kIconSettings, "SETTINGS", 58, [ref] {
           if (ButtonManager* b = ref.get()) b->Settings();
         });
  label(e, "Version", root, bottom({0, 40}, {600, 50}),
        LabelDef{.text = std::string("v").append(device::appVersion()), .fontSize = 34, .color = {0.1f, 0.25f, 0.5f, 0.6f}});
  addMenuRateAndLinks(e, root);
  // Under the balances: the bottom of the screen belongs to the banner.
  addLoginButton(e, root, top({-330, 235}, {280, 100}));
  addSyncIndicator(e, top({120, 240}, {300, 86}));
  addMainMenuRewards(e);
  addPromotionPopup(e);
  // The settings panel covers the overlay too.
  buildSettingsPanel(e, canvas(e, "SettingsCanvas", 10), bm);
  addMainMenuEscape(e);
}

void buildLevelMenu(Engine& e) {
  Entity* root = canvas(e, "LevelMenuCanvas", 0);
  background(e, root, art::kMenuBackground);
  auto* bm = e.create("ButtonManager")->add<ButtonManager>();

  // The list: a scroll view below the title, the container at the top of its content.
  // The list ends above the banner strip at the bottom, so its last row can scroll into view.
  Entity* view = rect(e, "LevelScroll", root, fillParent(0, 395, 0, 240));
  auto* scroll = view->add<ScrollView>();
  Entity* container = rect(e, "LevelContainer", view,
                           RectTransformDef{.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0},
                                            .anchoredPosition = {0, 0}, .sizeDelta = levelContainerSize(0)});
  container->add<GridLayout>(GridLayoutDef{.cellSize = {300, kLevelRowHeight}, .columns = 3, .paddingTop = 20,
                                           .resizeChildren = false});
  scroll->setContent(container->get<RectTransform>());
  auto* counter = container->add<LevelCounter>();
  counter->levelButtonTemplate = kLevelButtonTemplate;
  counter->levelContainer = container;

  ribbon(e, root, top({70, 190}, {720, 170}), "SELECT LEVEL");
  // Under the title: the name of the block of ten levels in view, following the scroll.
  Image* band = picture(e, "BlockBand", root, top({70, 338}, {640, 88}), art::kTopBar);
  band->preserveAspect = false;
  Label* blockName = label(e, "BlockName", &band->entity(), fillParent(30, 0, 30, 6), caption("", 46));
  blockName->entity().add<LevelBlockTitle>()->list = counter;
  addSyncIndicator(e, top({0, 330}, {360, 86}));
  button(e, "HomeButton", root, top({-430, 190}, {150, 150}), art::kRoundBlue, art::kIconHome, "", 0,
         [ref = Ref<ButtonManager>(bm)] {
           if (ButtonManager* b = ref.get()) b->Home();
         });

  // Developers can open every level from the list; players never see this.
  if (settings().developerTools) {
    auto* unlocker = e.create("UnlockAllLevels")->add<UnlockAllLevels>();
    unlocker->unlockAll = true;
    button(e, "UnlockAllButton", root, bottom({360, 90}, {300, 110}), art::kButtonOrange, "",
           "UNLOCK ALL", 40, [ref = Ref<UnlockAllLevels>(unlocker)] {
             if (UnlockAllLevels* u = ref.get()) u->UnlockLevels(0);
           });
  }
  addLevelMenuEscape(e);
}

void registerMenuTemplates(Engine& engine) {
  engine.registerTemplate(kOverlayTemplate, buildOverlay);
  engine.registerTemplate(kLevelButtonTemplate, buildLevelButton);
}

}  // namespace brim
