#include "app/escape_wiring.h"

#include "app/menu_art.h"
#include "app/menu_widgets.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "progress/button_manager.h"
#include "progress/escape.h"
#include "progress/scenes.h"

namespace brim {
namespace {

using namespace widgets;
namespace art = menu_art;

// Marks a panel of the scene (found by name, active or not) as one that Escape closes.
void closable(Engine& e, const char* panelName) {
  if (Entity* panel = e.findIncludingInactive(panelName))
    if (!panel->get<ClosablePanel>()) panel->add<ClosablePanel>();
}

// The scene's Escape handler, going back with a command of a command holder of its own.
void backWith(Engine& e, void (ButtonManager::*command)()) {
  Entity* holder = e.create("EscapeBack");
  auto* commands = holder->add<ButtonManager>();
  holder->add<EscapeBack>()->back = [ref = Ref<ButtonManager>(commands), command] {
    if (ButtonManager* b = ref.get()) (b->*command)();
  };
}

// "Quit the game?" over everything on the main menu.
Entity* buildQuitDialog(Engine& e) {
  Entity* root = canvas(e, "QuitCanvas", 30);
  Entity* dialog = rect(e, "QuitDialog", root, fillParent());
  picture(e, "Dim", dialog, fillParent(), "", Color{0.02f, 0.08f, 0.22f, 0.62f}, true);
  picture(e, "Card", dialog, middle({0, 0}, {860, 620}), art::kCard)->preserveAspect = false;
  label(e, "Text", dialog, middle({0, -150}, {760, 200}),
        LabelDef{.text = "Quit the game?", .fontSize = 76, .color = kNavy, .bold = true});
  Ref<Entity> self(dialog);
  button(e, "StayButton", dialog, middle({-195, 120}, {340, 170}), art::kButtonGreen, "", "STAY", 64, [self] {
    if (Entity* d = self.get()) d->setActive(false);
  });
  button(e, "QuitButton", dialog, middle({195, 120}, {340, 170}), art::kButtonPink, "", "QUIT", 64,
         [] { Engine::current().quit(); });
  dialog->add<ClosablePanel>();
  dialog->setActive(false);
  return dialog;
}

}  // namespace

void addLevelSceneEscape(Engine& engine) {
  closable(engine, "LevelComplete");
  backWith(engine, &ButtonManager::Play);
}

void addLevelMenuEscape(Engine& engine) { backWith(engine, &ButtonManager::Home); }

void addMainMenuEscape(Engine& engine) {
  closable(engine, "SettingsPanel");
  Ref<Entity> dialog(buildQuitDialog(engine));
  engine.create("EscapeBack")->add<EscapeBack>()->back = [dialog] {
    if (Entity* d = dialog.get()) d->setActive(true);
  };
}

void addRewardPanelEscape(Engine& engine) { backWith(engine, &ButtonManager::Play); }

}  // namespace brim
