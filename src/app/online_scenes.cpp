/*
 * Connects the login object to a button, a caption, a sync pill and the level-play hooks. Access
 * to the login goes through `FacebookLogin::Instance`, which is tested before use, so a missing
 * login object counts as logged out. The button's click handler chooses between logging out and
 * starting a login, while the caption follows the live state by itself.
 */
#include "app/online_scenes.h"

#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "online/facebook_login.h"
#include "platform/social.h"
#include "play/play_hooks.h"
#include "progress/escape.h"
#include "progress/shell.h"

namespace brim {
namespace {

using namespace widgets;

constexpr const char* kLoginCaption = "LOG IN";
// A live login offers the way out.
constexpr const char* kLoggedInCaption = "LOG OUT";

// Keeps the login button's caption in step with the live login.
class LoginCaption : public Component {
 public:
  // Polling each frame means the caption also follows a login or logout that did not come from
  // this button.
  void update() override {
    Label* text = entity().get<Label>();
    bool live = FacebookLogin::Instance && FacebookLogin::Instance->IsFbLoggedIn();
    if (text) text->setText(live ? kLoggedInCaption : kLoginCaption);
  }
};

}  // namespace

void buildSocialLogin(Engine& e) { e.create("FacebookLogin")->add<FacebookLogin>(); }

void addLoginButton(Engine& e, Entity* parent, RectTransformDef where) {
  Button* b = button(e, kLoginButtonName, parent, where, menu_art::kButtonBlue, "", kLoginCaption,
                     where.sizeDelta.y * 0.36f, nullptr);  // the longer caption keeps a margin in the pill
  auto* controller = b->entity().add<FacebookButtonController>();
  // The listener is added after the button is built because it needs the controller, which lives
  // on the button's own entity.
  b->addListener([ref = Ref<FacebookButtonController>(controller)] {
    FacebookButtonController* c = ref.get();
    if (!c) return;
    if (FacebookLogin::Instance && FacebookLogin::Instance->IsFbLoggedIn()) {
      FacebookLogin::Instance->LogoutFb();
      // Without this return, the click that logs out would go straight on to start a new login.
      return;
    }
    c->OnClickFBLogin();
    // The desktop network's dialog is the top panel while it is open: Escape cancels the login
    // instead of acting on the menu behind it.
    Entity* dialog = c->engine().find(social::kLoginDialogName);
    // The dialog is looked up after the login call, which may have opened it. Testing for an
    // existing ClosablePanel keeps a repeated click from adding a second one to the same dialog.
    if (dialog && !dialog->get<ClosablePanel>()) {
      // Closing clicks the dialog's own cancel button, so Escape takes the same path as a tap. The
      // children are looked up at that moment, and if one is gone nothing happens.
      dialog->add<ClosablePanel>()->onClose = [d = Ref<Entity>(dialog)] {
        Entity* cancel = d ? d->findChild("Card") : nullptr;
        cancel = cancel ? cancel->findChild("CancelButton") : nullptr;
        if (Button* button = cancel ? cancel->get<Button>() : nullptr) button->click();
      };
    }
  });
  // LoginCaption must sit on the label's entity, since its update looks for the Label there.
  if (Entity* text = b->entity().findChild("Text")) text->add<LoginCaption>();
}

void addSyncIndicator(Engine& e, RectTransformDef where) {
  Entity* root = canvas(e, "FacebookLoaderCanvas", 20);
  Entity* loader = rect(e, kFacebookLoaderName, root, fillParent());
  Image* pill = picture(e, "Indicator", loader, where, menu_art::kTopBar);
  pill->preserveAspect = false;
  float h = where.sizeDelta.y;
  picture(e, "Spinner", &pill->entity(), anchoredRect({0, 0.5f}, {h * 0.6f, 0}, {h * 0.7f, h * 0.7f}), menu_art::kSpinner)
      ->entity()
      .add<Loading>();
  label(e, "Text", &pill->entity(), fillParent(h * 1.1f, 0, h * 0.2f, 4), caption("Syncing...", h * 0.46f));
  // Only the pill is hidden; the canvas and the loader entity stay active.
  pill->entity().setActive(false);
}

void connectOnlineHooks() {
  // Both hooks read the instance when called, so they may be connected before the login object is
  // created.
  play_hooks::socialLoggedIn = [] { return FacebookLogin::Instance && FacebookLogin::Instance->IsFbLoggedIn(); };
  play_hooks::uploadProgress = [] {
    if (FacebookLogin::Instance) FacebookLogin::Instance->SendDatatoServer();
  };
}

}  // namespace brim
