// The rate popup on the desktop: SDL's message box over the game window, or an in-game dialog
// where there is no window; the completion event; the review request that has no dialog here.
#include "platform/rate.h"

#include <SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/desktop_dialog.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/window.h"

namespace brim {
namespace {

struct RateState {
  std::vector<std::pair<int, std::function<void(MessageState)>>> handlers;
  int nextId = 1;
  std::function<void(const RatePrompt&)> presenter;
};

RateState& rateState() {
  static RateState s;
  return s;
}

// The game's SDL window, or nullptr when the engine runs without one.
SDL_Window* gameWindow(Engine& e) {
  Window* w = e.subsystem<Window>();
  if (!w || w->headless() || !w->impl()) return nullptr;
  return w->impl()->window;
}

// The native box; false when SDL could not show it. Closing it without a button raises nothing.
bool showNativeBox(SDL_Window* parent, const RatePrompt& p) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageState::RATED), p.rateLabel.c_str()},
      {0, static_cast<int>(MessageState::REMIND), p.remindLabel.c_str()},
      {0, static_cast<int>(MessageState::DECLINED), p.declineLabel.c_str()},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = parent;
  data.title = p.title.c_str();
  data.message = p.message.c_str();
  data.numbuttons = static_cast<int>(std::size(buttons));
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    log::warn(std::string("Rate popup: the message box could not be shown (") + SDL_GetError() +
              "); showing it in the game");
    return false;
  }
  if (pressed >= 0) raiseRatePopupComplete(static_cast<MessageState>(pressed));
  return true;
}

void showInGame(Engine& e, const RatePrompt& p) {
  auto answer = [](MessageState s) { return [s] { raiseRatePopupComplete(s); }; };
  openDialog(e, DialogDef{.name = "RateDialog",
                          .title = p.title,
                          .message = p.message,
                          .buttons = {{"RateButton", p.rateLabel, {0.30f, 0.72f, 0.36f, 1}, answer(MessageState::RATED)},
                                      {"RemindButton", p.remindLabel, {0.30f, 0.56f, 0.92f, 1},
                                       answer(MessageState::REMIND)},
                                      {"DeclineButton", p.declineLabel, {0.62f, 0.64f, 0.70f, 1},
                                       answer(MessageState::DECLINED)}}});
}

}  // namespace

void showRatePopup(const RatePrompt& prompt) {
  if (auto presenter = rateState().presenter) {
    presenter(prompt);
    return;
  }
  if (!Engine::exists()) {
    log::warn("Rate popup: no game is running to show it");
    return;
  }
  Engine& e = Engine::current();
  if (!gameWindow(e)) {
    showInGame(e, prompt);
    return;
  }
  // The box is modal: open it from the next frame's event step, after the scene has drawn once.
  e.post([prompt] {
    if (!Engine::exists()) return;
    Engine& now = Engine::current();
    SDL_Window* window = gameWindow(now);
    if (!window || !showNativeBox(window, prompt)) showInGame(now, prompt);
  });
}

void setRatePresenter(std::function<void(const RatePrompt&)> presenter) {
  rateState().presenter = std::move(presenter);
}

int addRatePopupHandler(std::function<void(MessageState)> handler) {
  RateState& s = rateState();
  int id = s.nextId++;
  s.handlers.emplace_back(id, std::move(handler));
  return id;
}

void removeRatePopupHandler(int id) {
  auto& list = rateState().handlers;
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& h) { return h.first == id; }), list.end());
}

void raiseRatePopupComplete(MessageState state) {
  // A handler may register or withdraw handlers: run over a copy of the list as it stood.
  auto handlers = rateState().handlers;
  for (auto& [id, fn] : handlers) {
    bool stillThere = std::any_of(rateState().handlers.begin(), rateState().handlers.end(),
                                  [id = id](const auto& h) { return h.first == id; });
    if (stillThere && fn) fn(state);
  }
}

int ratePopupHandlerCount() { return static_cast<int>(rateState().handlers.size()); }

void requestReview() {}

}  // namespace brim
