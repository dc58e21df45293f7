// Escape, the back key: it closes the topmost open panel, else goes back one screen.
//
// Any panel that Escape may close carries a `ClosablePanel`. While its entity is active in the
// scene the panel counts as open; the panel opened last is on top. Escape runs the top panel's
// `onClose` (when empty, the panel's entity is deactivated, as its close button would). Panels of
// every feature (settings, level complete, the prize wheel, popups) join by adding the component to
// the panel's root; nothing else needs to know them.
//
// Each scene that has a way back carries one `EscapeBack` (one only: each would act on the press), whose `back` says where Escape goes when
// no panel is open (level -> level list -> main menu; on the main menu a dialog asks whether to
// quit). Escape is read once per frame, in the frame steps.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene.h"

namespace brim {

/// A panel that Escape closes while it is open (its entity active).
class ClosablePanel : public Component {
 public:
  /// What closing does; empty: the panel's entity is deactivated.
  std::function<void()> onClose;

  /// Opened: goes on top of the open panels.
  void onEnable() override;
  /// Closed: leaves the open panels.
  void onDisable() override;
  /// Leaves the open panels.
  void onDestroy() override;

  /// Closes the panel (runs onClose, or deactivates the entity).
  void Close();

  /// The panel opened last of those still open, or nullptr.
  static ClosablePanel* topmost();

 private:
  void leave();
  static std::vector<ClosablePanel*> open_;
};

/// Escape in a scene: the topmost panel closes, else `back` runs.
class EscapeBack : public Component {
 public:
  /// Going back one screen; empty: Escape only closes panels here.
  std::function<void()> back;

  /// Reads Escape once per frame.
  void update() override;
  /// What one press of Escape does: closes the topmost open panel, else goes back.
  void Escape();
};

}  // namespace brim
