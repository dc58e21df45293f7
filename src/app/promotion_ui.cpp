/*
 * Splits the promotion into a download side and a display side. The first puts the cache, the
 * fetcher and a starter on one entity; the second builds a hidden popup with a GamePromotion of
 * its own. The hook set by connectPromotion joins them to the menu by calling Show on the
 * instances that have a popup.
 */
#include "app/promotion_ui.h"

#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "online/game_promotion.h"
#include "online/promotion_cache.h"
#include "online/promotion_popup.h"
#include "platform/engine.h"
#include "platform/gif.h"
#include "platform/ui.h"
#include "progress/escape.h"
#include "rewards/rewards_hooks.h"

namespace brim {

namespace {

using namespace widgets;
namespace art = menu_art;

// Higher than the prize wheel's canvas, which uses 30 in the same menu.
constexpr int kPromotionCanvasOrder = 40;

// Reads the cache index and fetches the promotion list once, when the run starts (the downloads
// run on the shared managers).
class PromotionStarter : public Component {
 public:
  void start() override {
    auto* cache = entity().get<SaveLoad>();
    if (!cache || SaveLoad::Instance != cache) return;  // a later copy, about to go
    // The index is read before the list is requested, so the order of these two calls matters.
    cache->Init();
    if (auto* p = entity().get<GamePromotion>()) p->GetData();
  }
};

}  // namespace

// The three components must share one entity: the starter finds the other two through its own
// entity.
void addPromotionObjects(Engine& e) {
  Entity* holder = e.create("Promotion");
  holder->add<SaveLoad>();
  holder->add<GamePromotion>();
  holder->add<PromotionStarter>();
}

void addPromotionPopup(Engine& e) {
  Entity* root = canvas(e, "PromotionCanvas", kPromotionCanvasOrder);
  Entity* panel = rect(e, kPromotionPopupPanel, root, fillParent());
  picture(e, "Dim", panel, fillParent(), "", Color{0.02f, 0.08f, 0.22f, 0.62f}, true);
  picture(e, "Card", panel, middle({0, 0}, {880, 1000}), art::kCard)->preserveAspect = false;
  Image* ribbon = picture(e, "Ribbon", panel, middle({0, -470}, {780, 175}), art::kRibbon);
  ribbon->preserveAspect = false;
  label(e, "Title", &ribbon->entity(), fillParent(80, 0, 80, 35), caption("MORE GAMES", 66));

  Entity* pictureEntity = rect(e, "Picture", panel, middle({0, -90}, {600, 450}));
  auto* area = pictureEntity->add<PictureArea>();
  auto* aspect = pictureEntity->add<GifAspectKeeper>();
  Label* message = label(e, "Message", panel, middle({0, 215}, {760, 140}),
                         LabelDef{.text = "", .fontSize = 52, .color = kNavy, .bold = true});
  auto* popup = panel->add<PromotionPopUp>();
  popup->messageText = message;
  popup->_rawImage = area;
  // The empty callback binds no action here; the popup gets the button through playButton.
  popup->playButton = button(e, "PlayButton", panel, middle({0, 380}, {520, 180}), art::kButtonGreen,
                             art::kIconPlay, "PLAY", 80, {});
  // Held as a Ref and checked on each press, so a press after the panel is gone does nothing.
  Ref<Entity> panelRef(panel);
  button(e, "CloseButton", panel, middle({380, -420}, {130, 130}), art::kRoundOrange, art::kIconClose, "", 0,
         [panelRef] {
           if (Entity* p = panelRef.get()) p->setActive(false);
         });
  panel->add<ClosablePanel>();  // Escape closes it before it leaves the menu
  panel->setActive(false);

  // The main menu shows no banner: a GIF promotion may play here.
  e.create("HideBanner");
  auto* promotion = e.create("GamePromotion")->add<GamePromotion>();
  promotion->promotionPopUp = popup;
  promotion->m_imgAspectCtrl = aspect;
}

void connectPromotion() {
  // Captures nothing and looks everything up when called, so it holds no pointer into a scene that
  // may since have been replaced.
  rewards_hooks::startPromotion = [] {
    Engine& e = Engine::current();
    for (GamePromotion* p : e.findComponents<GamePromotion>())
      if (p->promotionPopUp) p->Show();
  };
}

}  // namespace brim
