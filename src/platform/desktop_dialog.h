// A modal card on a canvas of its own above the scene: a title, a message, an optional picture and
// a column of buttons. The desktop stand-ins for a phone's native dialogs (the rate popup, the share
// sheet) show themselves with it when there is no native form.
//
// Notes: the dialog belongs to the scene it was opened in and goes with it. Its dim layer keeps
// touches from the game while it is open. A button click closes the dialog, then runs its action.
// Escape closes a dialog without running any: the game's back-key handling does it when it has
// taken the dialogs in (setDialogOpenedHook), otherwise the dialog opened last closes by itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/image.h"

namespace brim {

class Engine;
class Entity;

/// One button of a dialog.
struct DialogButton {
  std::string name;               ///< the button entity's name ("RateButton")
  std::string caption;            ///< the text on it
  Color face{0.25f, 0.55f, 0.95f, 1};  ///< its colour
  std::function<void()> onClick;  ///< runs after the dialog has closed
};

/// What a dialog shows.
struct DialogDef {
  std::string name = "Dialog";  ///< the root entity's name
  std::string title;            ///< bold heading
  std::string message;          ///< text under the heading (wrapped; "\n" breaks lines)
  Texture picture{};            ///< shown under the message when valid, keeping its proportions
  std::vector<DialogButton> buttons;  ///< top to bottom
};

/// Canvas order of dialogs: above the game's panels and banners, below full-screen ads.
inline constexpr int kDialogCanvasOrder = 940;

/// Opens a dialog in the engine's current scene; returns its root entity.
Entity* openDialog(Engine& engine, const DialogDef& def);
/// Runs with each dialog's root as it opens, so the game's Escape handling can close it
/// (destroying the root closes it without an answer). An empty function: Escape closes the
/// dialog opened last by itself.
void setDialogOpenedHook(std::function<void(Entity& root)> hook);

}  // namespace brim
