// "RewardPanel": the payout address entry after the last level, when every level has three stars
// and the limited reward is on offer. Three panels share the card: the request (the address field
// and the send button), the thank-you shown after the service accepted the address, and the
// failure shown after it refused one (its button leads back to the request).
#include "app/escape_wiring.h"
#include "app/game_scenes.h"
#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "online/server_data.h"
#include "platform/ui.h"
#include "progress/button_manager.h"
#include "progress/escape.h"

namespace brim {

namespace {

using namespace widgets;
namespace art = menu_art;

// One of the card's panels: a message and one button.
Entity* messagePanel(Engine& e, const char* name, Entity* parent, const std::string& message) {
  Entity* panel = rect(e, name, parent, fillParent());
  label(e, "Text", panel, middle({0, 60}, {760, 260}),
        LabelDef{.text = message, .fontSize = 50, .color = kNavy, .bold = true});
  return panel;
}

}  // namespace

void buildRewardPanel(Engine& e) {
  Entity* root = canvas(e, "RewardCanvas", 0);
  background(e, root, art::kMenuBackground);
  auto* bm = e.create("ButtonManager")->add<ButtonManager>();
  Ref<ButtonManager> ref(bm);
  auto* server = e.create("ServerData")->add<ServerData>();
  Ref<ServerData> serverRef(server);

  Entity* card = rect(e, "RewardCard", root, fillParent());
  picture(e, "Card", card, middle({0, 40}, {880, 1000}), art::kCard)->preserveAspect = false;
  Image* ribbon = picture(e, "Ribbon", card, middle({0, -430}, {780, 175}), art::kRibbon);
  ribbon->preserveAspect = false;
  label(e, "Text", &ribbon->entity(), fillParent(80, 0, 80, 35), caption("WELL DONE!", 70));
  for (int i = 0; i < 3; ++i)
    picture(e, "Star", card, middle({-200.0f + 200 * i, i == 1 ? -235.0f : -205.0f},
                                    {i == 1 ? 190.0f : 160.0f, i == 1 ? 190.0f : 160.0f}),
            art::kStarOn);

  // The request: the address field and the send button.
  Entity* request = rect(e, "EmailRequestPanel", card, fillParent());
  label(e, "Text", request, middle({0, -20}, {780, 200}),
        LabelDef{.text = "Every level has three stars!\nEnter your PayPal address\nfor your reward.",
                 .fontSize = 46, .color = kNavy, .bold = true});
  Image* frame = picture(e, "EmailFrame", request, middle({0, 170}, {760, 130}), "", kNavy);
  Entity* fieldEntity = rect(e, "EmailInput", &frame->entity(), fillParent(5, 5, 5, 5));
  fieldEntity->add<Image>(ImageDef{.color = {1, 1, 1, 1}, .raycastTarget = true});
  TextField* field = fieldEntity->add<TextField>(
      TextFieldDef{.placeholder = "name@example.com", .maxLength = 254, .fontSize = 50, .textColor = kNavy});
  Button* send = button(e, "SendButton", request, middle({0, 350}, {520, 180}), art::kButtonGreen, "", "SEND", 72,
                        [serverRef] {
                          if (ServerData* s = serverRef.get()) s->SendServerData();
                        });
  // Return in the field sends too, when the address would let the button take a tap.
  field->addSubmitListener([sendRef = Ref<Button>(send)](const std::string&) {
    Button* b = sendRef.get();
    if (b && b->entity().activeInHierarchy() && b->interactable()) b->click();
  });

  Entity* sent = messagePanel(e, "EmailSentPanel", card, "Thank you!\nYour reward request\nhas been sent.");
  button(e, "LevelsButton", sent, middle({0, 350}, {520, 180}), art::kButtonGreen, "", "LEVELS", 72, [ref] {
    if (ButtonManager* b = ref.get()) b->Play();
  });
  Entity* failed = messagePanel(e, "EmailFailed", card, "This address cannot be\nused or is already\nregistered.");
  // Trying again (its button, or Escape) leads back to the request.
  auto* failedPanel = failed->add<ClosablePanel>();
  failedPanel->onClose = [request = Ref<Entity>(request), failed = Ref<Entity>(failed)] {
    if (Entity* r = request.get()) r->setActive(true);
    if (Entity* f = failed.get()) f->setActive(false);
  };
  button(e, "TryAgainButton", failed, middle({0, 350}, {520, 180}), art::kButtonOrange, "", "TRY AGAIN", 64,
         [panel = Ref<ClosablePanel>(failedPanel)] {
           if (ClosablePanel* p = panel.get()) p->Close();
         });
  sent->setActive(false);
  failed->setActive(false);

  server->emailText = field;
  server->emailInput = field;
  server->sendButon = send;
  server->emailRequestPanel = request;
  server->emailSentPanel = sent;
  server->emailFailed = failed;

  button(e, "HomeButton", root, top({-430, 190}, {150, 150}), art::kRoundBlue, art::kIconHome, "", 0, [ref] {
    if (ButtonManager* b = ref.get()) b->Home();
  });
  addRewardPanelEscape(e);
}

}  // namespace brim
