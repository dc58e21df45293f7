// The window's event path: real SDL events, pushed under the offscreen video driver, through
// Window::pollEvents into the input facility (mouse and the primary finger become the pointer;
// quitting and closing the window end the loop).
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/window.h"

using namespace brim;

namespace {

class WindowEvents : public testing::Test {
 protected:
  void SetUp() override {
    engine_.renderingEnabled = false;
    window_ = engine_.addSubsystem(std::make_unique<Window>(WindowDef{.headless = true}));
    input_ = engine_.addSubsystem(std::make_unique<Input>());
    ASSERT_TRUE(window_->headless());
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // whatever the driver queued on its own
  }

  void mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  void mouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  // A finger at a position given as a fraction of the window (SDL's touch coordinates).
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
  }
  void push(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  // Runs one frame and returns the pointer state it left: down/held/up and the position.
  struct Pointer {
    bool down, held, up;
    float x, y;
  };
  Pointer frame() {
    engine_.frame(1.0f / 60);
    return {input_->pointerDown(), input_->pointerHeld(), input_->pointerUp(), input_->pointerPosition().x,
            input_->pointerPosition().y};
  }

  Engine engine_;
  Window* window_ = nullptr;
  Input* input_ = nullptr;
};

#define EXPECT_POINTER(p, d, h, u, px, py)  \
  do {                                      \
    Pointer got = (p);                      \
    EXPECT_EQ(got.down, d);                 \
    EXPECT_EQ(got.held, h);                 \
    EXPECT_EQ(got.up, u);                   \
    EXPECT_FLOAT_EQ(got.x, px);             \
    EXPECT_FLOAT_EQ(got.y, py);             \
  } while (0)

TEST_F(WindowEvents, TheLeftMouseButtonIsThePointer) {
  mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  EXPECT_POINTER(frame(), true, true, false, 100, 200);
  mouseMove(120, 230);
  EXPECT_POINTER(frame(), false, true, false, 120, 230);
  // Other buttons, and the mouse events SDL makes up from touches, are not the pointer.
  mouseButton(SDL_MOUSEBUTTONUP, 300, 300, SDL_BUTTON_RIGHT);
  mouseButton(SDL_MOUSEBUTTONUP, 310, 310, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  mouseMove(320, 320, SDL_TOUCH_MOUSEID);
  EXPECT_POINTER(frame(), false, true, false, 120, 230);
  mouseButton(SDL_MOUSEBUTTONUP, 140, 250);
  EXPECT_POINTER(frame(), false, false, true, 140, 250);
  EXPECT_POINTER(frame(), false, false, false, 140, 250);
  // Press, moves and release within one frame all arrive, in order.
  mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
  mouseMove(30, 40);
  mouseButton(SDL_MOUSEBUTTONUP, 50, 60);
  frame();
  ASSERT_EQ(input_->pointerSteps().size(), 3u);
  EXPECT_TRUE(input_->pointerSteps()[0].down);
  EXPECT_FLOAT_EQ(input_->pointerSteps()[1].position.x, 30);
  EXPECT_TRUE(input_->pointerSteps()[2].up);
  EXPECT_FALSE(engine_.quitRequested());
}

TEST_F(WindowEvents, OnlyTheFirstFingerDownIsThePointerUntilItLifts) {
  // 540 x 960 window pixels: a finger at (0.5, 0.25) is at (270, 240).
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  EXPECT_POINTER(frame(), true, true, false, 270, 240);
  finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger: ignored, as are its moves
  finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
  EXPECT_POINTER(frame(), false, true, false, 270, 240);
  finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
  EXPECT_POINTER(frame(), false, true, false, 135, 480);
  finger(SDL_FINGERUP, 8, 0.3f, 0.3f);  // the second finger lifting does not lift the pointer
  EXPECT_POINTER(frame(), false, true, false, 135, 480);
  finger(SDL_FINGERUP, 7, 1.0f, 1.0f);
  EXPECT_POINTER(frame(), false, false, true, 540, 960);
  // With no finger on the pointer, moves are ignored; the next finger down becomes the pointer.
  finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  EXPECT_POINTER(frame(), false, false, false, 540, 960);
  finger(SDL_FINGERDOWN, 9, 0.0f, 0.5f);
  EXPECT_POINTER(frame(), true, true, false, 0, 480);
  finger(SDL_FINGERUP, 9, 0.0f, 0.5f);
  EXPECT_POINTER(frame(), false, false, true, 0, 480);
}

TEST(WindowQuit, QuitAndClosingTheWindowEndTheLoop) {
  for (bool closeWindow : {false, true}) {
    SCOPED_TRACE(closeWindow ? "window closed" : "quit");
    Engine engine;
    engine.renderingEnabled = false;
    engine.addSubsystem(std::make_unique<Window>(WindowDef{.headless = true}));
    engine.frame(1.0f / 60);
    EXPECT_FALSE(engine.quitRequested());
    SDL_Event e{};
    if (closeWindow) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      e.type = SDL_QUIT;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    engine.frame(1.0f / 60);
    EXPECT_TRUE(engine.quitRequested());
  }
}

}  // namespace
