// The rate popup: a three-button question (rate, remind, decline) as a phone's native rate popup
// plugin shows it, the plugin's process-wide completion event, and the in-app review request.
//
// Backed by rate.cpp. With a real game window the prompt is SDL's native message box over the
// window; headless (no window, tests, tools), or when the message box cannot be shown, it is an
// in-game dialog on a canvas of its own above the scene ("RateDialog", buttons "RateButton",
// "RemindButton", "DeclineButton"; it goes with its scene). Tests install a presenter of their own.
//
// Notes:
// - The native box is modal: showRatePopup hands it to the next frame's event step, so the scene
//   has drawn once behind it; the game waits while it is open.
// - A button press raises the completion event once, on the main thread, with RATED, REMIND or
//   DECLINED. Closing the box any other way raises nothing.
// - Unlike some phone plugins, the desktop popup opens no page itself: the completion handlers
//   open the store page on RATED, so the page opens once.
// - requestReview has no dialog on this platform and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace brim {

/// The outcome the rate popup reports (32-bit values, as the plugin numbers them).
enum class MessageState : std::int32_t {
  OK = 0,
  YES = 1,
  NO = 2,
  RATED = 3,     ///< the rate button
  REMIND = 4,    ///< the remind button
  DECLINED = 5,  ///< the decline button
  CLOSED = 6,
};

/// One prompt, built fresh for each showing.
struct RatePrompt {
  std::string title;         ///< the dialog's title
  std::string message;       ///< the question under it
  std::string rateLabel;     ///< the first button (RATED)
  std::string remindLabel;   ///< the second button (REMIND)
  std::string declineLabel;  ///< the third button (DECLINED)
  std::string link;          ///< the store page the prompt is about
};

/// Shows a prompt: the presenter installed by setRatePresenter, else the native box with a game
/// window, else the in-game dialog. Main thread.
void showRatePopup(const RatePrompt& prompt);
/// Replaces how prompts are shown (tests); an empty function restores the desktop popup.
void setRatePresenter(std::function<void(const RatePrompt&)> presenter);

/// Registers a handler of the completion event; returns an id for removeRatePopupHandler (> 0).
int addRatePopupHandler(std::function<void(MessageState)> handler);
/// Withdraws a handler (unknown ids and 0 are ignored).
void removeRatePopupHandler(int id);
/// Raises the completion event: every registered handler gets the state, in registration order
/// (what a button press does; presenters call it).
void raiseRatePopupComplete(MessageState state);
/// Number of registered handlers (tests).
int ratePopupHandlerCount();

/// Asks for the platform's in-app review dialog; there is none on this platform, so nothing happens.
void requestReview();

}  // namespace brim
