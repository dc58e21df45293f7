// The SDL window (or its headless stand-in) and the translation of SDL events into input.
#include "platform/window.h"

#include "platform/ui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/backend/sdl_backend.h"
#include "platform/input.h"
#include "platform/lifecycle.h"
#include "platform/log.h"
#include "platform/render.h"

namespace brim {

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Initialises SDL video on a named driver, whatever the environment asks for.
bool initVideoWith(const char* driver) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return ok;
}

}  // namespace

Window::Impl::~Impl() {
  if (window) SDL_DestroyWindow(window);
  if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (eventsInit) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

Vec2 Window::Impl::toLogical(float wx, float wy) const {
  if (!window) return {wx, wy};
  int ww = logicalW, wh = logicalH;
  SDL_GetWindowSize(window, &ww, &wh);
  float s = std::min(static_cast<float>(ww) / logicalW, static_cast<float>(wh) / logicalH);
  if (s <= 0) return {wx, wy};
  float ox = (ww - logicalW * s) * 0.5f, oy = (wh - logicalH * s) * 0.5f;
  return {(wx - ox) / s, (wy - oy) / s};
}

SDL_Rect Window::Impl::frameRect(int outW, int outH) const {
  float s = std::min(static_cast<float>(outW) / logicalW, static_cast<float>(outH) / logicalH);
  int w = static_cast<int>(std::lround(logicalW * s)), h = static_cast<int>(std::lround(logicalH * s));
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

bool displayAvailable() {
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0)) return false;
  return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

Window::Window(const WindowDef& def) : def_(def), impl_(std::make_shared<Impl>()) {
  def_.width = std::clamp(def_.width, 1, 16384);
  def_.height = std::clamp(def_.height, 1, 16384);
  Impl& m = *impl_;
  m.logicalW = def_.width;
  m.logicalH = def_.height;
  // Touches are handled as touches; no synthetic mouse events on top.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  if (!def_.headless && displayAvailable()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      m.videoInit = true;
      // Fit a window that is taller than the screen, keeping the portrait proportions.
      int w = def_.width, h = def_.height;
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && h > usable.h * 0.92f) {
        float s = usable.h * 0.92f / h;
        w = std::max(1, static_cast<int>(w * s));
        h = std::max(1, static_cast<int>(h * s));
      }
      m.window = SDL_CreateWindow(def_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE);
      if (m.window) {
        m.driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        SDL_StartTextInput();
        return;
      }
      log::warn(std::string("Window could not be opened, running headless: ") + SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      m.videoInit = false;
    } else {
      log::warn(std::string("Video could not start, running headless: ") + SDL_GetError());
    }
  }

  // Headless: SDL's offscreen or dummy driver, no window; the renderer draws into a surface.
  for (const char* drv : {"offscreen", "dummy"})
    if (initVideoWith(drv)) {
      m.videoInit = true;
      m.driver = drv;
      break;
    }
  if (!m.videoInit && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m.eventsInit = true;
}

Window::~Window() = default;

bool Window::headless() const { return impl_->window == nullptr; }

std::string Window::videoDriver() const { return impl_->driver; }

void Window::setTitle(const std::string& title) {
  def_.title = title;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

void Window::pollEvents(Engine& engine) {
  Impl& m = *impl_;
  if (!m.videoInit && !m.eventsInit) return;
  Input* in = engine.subsystem<Input>();
  if (!in) in = engine.addSubsystem(std::make_unique<Input>());
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: engine.quit(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) engine.quit();
        // Minimising sends the game to the background; restoring brings it back.
        if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) lifecycle::notifyPause(true);
        if (ev.window.event == SDL_WINDOWEVENT_RESTORED) lifecycle::notifyPause(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        if (ev.type == SDL_MOUSEBUTTONDOWN)
          in->pressPointer(m.toLogical(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
        else
          in->releasePointer(m.toLogical(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        in->movePointer(m.toLogical(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Only the first finger down is the pointer, until it lifts.
        if (ev.type == SDL_FINGERDOWN && !m.fingerDown) {
          m.fingerDown = true;
          m.primaryFinger = ev.tfinger.fingerId;
        } else if (!m.fingerDown || ev.tfinger.fingerId != m.primaryFinger) {
          break;
        }
        int ww = m.logicalW, wh = m.logicalH;
        if (m.window) SDL_GetWindowSize(m.window, &ww, &wh);
        Vec2 p = m.toLogical(ev.tfinger.x * ww, ev.tfinger.y * wh);
        if (ev.type == SDL_FINGERDOWN) {
          in->pressPointer(p);
        } else if (ev.type == SDL_FINGERMOTION) {
          in->movePointer(p);
        } else {
          in->releasePointer(p);
          m.fingerDown = false;
        }
        break;
      }
      case SDL_KEYDOWN: {
        SDL_Keycode k = ev.key.keysym.sym;
        // Held editing keys repeat (text fields); other keys count once per press.
        bool editing = k == SDLK_BACKSPACE || k == SDLK_DELETE || k == SDLK_LEFT || k == SDLK_RIGHT;
        if (!ev.key.repeat || editing) in->pressKey(static_cast<int>(k));
        break;
      }
      case SDL_TEXTINPUT: in->typeText(ev.text.text); break;
      case SDL_MOUSEWHEEL:
        // The wheel scrolls UI lists; the UI subsystem is optional in a bare window.
        if (Ui* u = engine.subsystem<Ui>()) u->feedWheel(ev.wheel.preciseY);
        break;
      default: break;
    }
  }
}

void installDisplay(Engine& engine, const WindowDef& def) {
  Window* w = engine.subsystem<Window>();
  if (!w) w = engine.addSubsystem(std::make_unique<Window>(def));
  // Input after the window: events fed in the window's poll reach the game in the same frame.
  if (!engine.subsystem<Input>()) engine.addSubsystem(std::make_unique<Input>());
  Renderer* r = engine.subsystem<Renderer>();
  if (!r) r = engine.addSubsystem(std::make_unique<Renderer>(w->def().width, w->def().height));
  r->useWindow(*w);
}

}  // namespace brim
