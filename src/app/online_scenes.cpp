#include "app/online_scenes.h"

#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "online/facebook_login.h"
#include "play/play_hooks.h"
#include "progress/shell.h"

namespace brim {
namespace {

using namespace widgets;

constexpr const char* kLoginCaption = "LOG IN";
constexpr const char* kLoggedInCaption = "LOGGED IN";

// Keeps the login button's caption in step with the live login.
class LoginCaption : public Component {
 public:
  void update() override {
    Label* text = entity().get<Label>();
    bool live = FacebookLogin::Instance && FacebookLogin::Instance->IsFbLoggedIn();
    if (text) text->setText(live ? kLoggedInCaption : kLoginCaption);
  }
};

}  // namespace

void buildSocialLogin(Engine& e) { e.create("FacebookLogin")->add<FacebookLogin>(); }

void addLoginButton(Engine& e, Entity* parent, RectTransformDef where) {
  Button* b = button(e, kLoginButtonName, parent, where, menu_art::kButtonBlue, "", kLoginCaption, 52, nullptr);
  auto* controller = b->entity().add<FacebookButtonController>();
  b->addListener([ref = Ref<FacebookButtonController>(controller)] {
    if (FacebookButtonController* c = ref.get()) c->OnClickFBLogin();
  });
  if (Entity* text = b->entity().findChild("Text")) text->add<LoginCaption>();
}

void addSyncIndicator(Engine& e) {
  Entity* root = canvas(e, "FacebookLoaderCanvas", 20);
  Entity* loader = rect(e, kFacebookLoaderName, root, fillParent());
  Image* pill = picture(e, "Indicator", loader, bottom({0, 190}, {420, 100}), menu_art::kTopBar);
  pill->preserveAspect = false;
  picture(e, "Spinner", &pill->entity(), anchoredRect({0, 0.5f}, {55, 0}, {70, 70}), menu_art::kSpinner)
      ->entity()
      .add<Loading>();
  label(e, "Text", &pill->entity(), fillParent(100, 0, 20, 4), caption("Syncing...", 46));
  pill->entity().setActive(false);
}

void connectOnlineHooks() {
  play_hooks::socialLoggedIn = [] { return FacebookLogin::Instance && FacebookLogin::Instance->IsFbLoggedIn(); };
  play_hooks::uploadProgress = [] {
    if (FacebookLogin::Instance) FacebookLogin::Instance->SendDatatoServer();
  };
}

}  // namespace brim
