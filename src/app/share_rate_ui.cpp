#include "app/share_rate_ui.h"

#include <functional>

#include "app/art.h"
#include "app/menu_widgets.h"
#include "app/paint.h"
#include "online/rate_links.h"
#include "online/share_level.h"
#include "platform/desktop_dialog.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "play/game_manager.h"
#include "progress/escape.h"
#include "progress/pictures.h"

namespace brim {
namespace {

constexpr const char* kIconShare = "IconShare";
constexpr const char* kIconHeart = "IconHeart";
constexpr const char* kIconStar = "IconStar";

// White icons of 128 px with a soft shadow, like the menus' own.
Texture whiteIcon(const paint::Sdf& shape) {
  paint::Painter p(128, 128, paint::kClearBlack);
  p.shadow(shape, {0, 4}, 3, Color{0, 0, 0, 0.25f});
  p.paint(shape, Color{1, 1, 1, 1});
  return p.texture();
}

void registerIcons() {
  using namespace paint;
  if (!pictures::hasPicture(kIconShare))
    // Three dots joined by two strokes, the usual share sign.
    pictures::registerPicture(kIconShare, [] {
      Sdf s = unite(capsule({40, 64}, {90, 34}, 7), capsule({40, 64}, {90, 94}, 7));
      s = unite(s, unite(circle({40, 64}, 18), unite(circle({90, 32}, 18), circle({90, 96}, 18))));
      return whiteIcon(s);
    });
  if (!pictures::hasPicture(kIconHeart))
    pictures::registerPicture(kIconHeart, [] {
      Sdf s = unite(circle({44, 50}, 27), circle({84, 50}, 27));
      s = unite(s, polygon({{19, 60}, {109, 60}, {64, 108}}));
      return whiteIcon(s);
    });
  if (!pictures::hasPicture(kIconStar))
    pictures::registerPicture(kIconStar, [] { return whiteIcon(polygon(starPoints({64, 68}, 54, 24))); });
}

// Calls a command of a component on the button's click, while the component lives.
template <class C>
std::function<void()> command(C* component, void (C::*fn)()) {
  return [ref = Ref<C>(component), fn] {
    if (C* c = ref.get()) (c->*fn)();
  };
}

// The platform's dialogs (the rate prompt, the share sheet) join the panels that Escape closes,
// on top of the scene's own; closing one gives no answer.
void dialogsCloseOnEscape() {
  setDialogOpenedHook([](Entity& root) {
    root.add<ClosablePanel>()->onClose = [dialog = Ref<Entity>(&root)] {
      if (Entity* d = dialog.get()) d->engine().destroy(d);
    };
  });
}

}  // namespace

void addLevelShareAndRate(Engine& e, Entity* canvas, GameManager* gm) {
  dialogsCloseOnEscape();
  if (gm) gm->gameLink = settings().storePageUrl;
  if (!canvas) return;
  registerIcons();
  // At the right end of the top row, level with home and retry, so it never covers the play
  // area. It hangs under the top band, which comes before the level-complete panel among the
  // canvas's children, so the panel's dim covers it.
  Entity* band = canvas->findChild("TopBar");
  Entity* b = e.create("ShareButton", band ? band : canvas);
  // 100 units tall, so it ends above the coin pill of the title row (from 185 down).
  b->add<RectTransform>(anchoredRect({1, 0}, {-30, 78}, {100, 100}));
  b->add<Image>(ImageDef{.texture = art::button({0.25f, 0.70f, 0.62f, 1}, 50, 50), .raycastTarget = true});
  Entity* icon = e.create("Icon", b);
  icon->add<RectTransform>(fillParent(20, 17, 20, 24));
  icon->add<Image>(ImageDef{.texture = pictures::load(kIconShare), .preserveAspect = true});
  auto* share = b->add<ShareLevel>();
  b->add<Button>()->addListener(command(share, &ShareLevel::ShareImage));
}

void addMenuRateAndLinks(Engine& e, Entity* canvas) {
  dialogsCloseOnEscape();
  if (!canvas) return;
  using namespace widgets;
  registerIcons();
  Entity* links = rect(e, "RateAndLinks", canvas, fillParent());

  // Rate and like: round buttons on either side of the glass, a caption under each.
  auto* popup = links->add<PopupView>();
  popup->gameLink = settings().storePageUrl;
  auto* like = links->add<FacebookLike>();
  for (auto [name, x, face, icon, text, onClick] :
       {std::tuple{"RateButton", -410.0f, "RoundOrange", kIconStar, "RATE US", command(popup, &PopupView::OnRatePopUp)},
        std::tuple{"LikeButton", 410.0f, "RoundGreen", kIconHeart, "LIKE US", command(like, &FacebookLike::CallFacebook)}}) {
    button(e, name, links, top({x, 900}, {170, 170}), face, icon, "", 0, onClick);
    label(e, "Caption", links, top({x, 1010}, {240, 56}), caption(text, 38));
  }

  auto* policies = links->add<PrivacyPolicies>();
  // Privacy and terms: small links in the bottom corners, beside the version.
  LabelDef linkStyle{.text = "", .fontSize = 30, .color = {0.10f, 0.25f, 0.50f, 0.8f}, .bold = true};
  for (auto [name, x, text, fn] : {std::tuple{"PrivacyButton", -360.0f, "Privacy Policy", &PrivacyPolicies::PrivacyPolicy},
                                   std::tuple{"TermsButton", 360.0f, "Terms of Service", &PrivacyPolicies::TermsOfService}}) {
    Entity* b = rect(e, name, links, bottom({x, 40}, {330, 60}));
    b->add<Image>(ImageDef{.color = {1, 1, 1, 0}, .raycastTarget = true});
    b->add<Button>()->addListener(command(policies, fn));
    linkStyle.text = text;
    label(e, "Text", b, fillParent(), linkStyle);
  }
}

}  // namespace brim
