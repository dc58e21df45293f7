// The window and its events: an SDL2 window when a display exists, otherwise a headless stand-in.
//
// Backed by SDL2's video and event subsystems. With a display (DISPLAY or WAYLAND_DISPLAY set) the
// window is opened and the renderer draws into it with an accelerated SDL renderer. Headless (no
// display, `WindowDef::headless`, or the window cannot be opened) SDL runs on its offscreen or dummy
// video driver, no window exists and the renderer draws with the software renderer into a surface of
// the same size, so the same drawing code runs and screenshots work.
//
// Events (step 1 of the frame): mouse button 0 and the first finger become pointer down / move / up
// in window pixels (origin top left, y down; a scaled window maps back to these pixels); key presses
// are fed with SDL key codes; typed text as UTF-8; closing the window asks the engine to quit.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"

namespace brim {

/// Window settings.
struct WindowDef {
  int width = 540;                ///< client width in pixels
  int height = 960;               ///< client height in pixels
  std::string title = "Brimlet";  ///< window title
  bool headless = false;          ///< never open a window, even when a display exists
};

/// The window subsystem: owns the SDL window (if any) and translates its events into input.
class Window : public Subsystem {
 public:
  /// Opens the window (or sets up headless mode) as `def` and the environment allow.
  explicit Window(const WindowDef& def = {});
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Whether there is no real window (offscreen or dummy driver).
  bool headless() const;
  /// The settings the window was made with.
  const WindowDef& def() const { return def_; }
  /// Name of the SDL video driver in use ("x11", "wayland", "offscreen", "dummy", or "" if none).
  std::string videoDriver() const;
  /// Changes the title shown by the window manager.
  void setTitle(const std::string& title);

  /// Feeds the window system's events to the input facility (making it if needed).
  void pollEvents(Engine& engine) override;

  struct Impl;
  /// Backend state shared with the renderer (defined in the SDL backend).
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  WindowDef def_;
  std::shared_ptr<Impl> impl_;
};

/// Whether a display is available for a real window (DISPLAY or WAYLAND_DISPLAY set, and the SDL
/// video driver is not forced to a headless one).
bool displayAvailable();

/// Adds the window and the renderer to the engine (the input subsystem too, after the window, so
/// events reach the game in the frame they arrive); an existing renderer is moved into the window.
void installDisplay(Engine& engine, const WindowDef& def = {});

}  // namespace brim
