// The app shell's small components: the start-scene object keeper, the spinner, the connection
// popup and the iOS-only rate button.
//
// `DontDestroy` keeps one instance for the whole run (a later copy discards itself) and shows its
// target object only while the start scene (build index 0) is loaded. `Loading` turns its object a
// fixed angle every frame. `Connecting` is the connection popup; it survives scene changes and the
// newest copy becomes `Instance` (copies are not discarded). `IosOnly` shows the rate button and
// its text whenever its object becomes enabled.
#pragma once

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class Image;
class Label;

/// Log line of Connecting::InternetConnecting.
inline constexpr const char* kInternetConnectingLog = "Internet Connecting...";
/// Log line of Connecting::Close.
inline constexpr const char* kConnectingCloseLog = "Close... ";
/// Seconds the "not connected" popup stays up.
inline constexpr float kNotConnectedSeconds = 2;

/// Keeps its object for the whole run; shows `targetObject` only in the start scene.
class DontDestroy : public Component {
 public:
  /// The live instance.
  static DontDestroy* Instance;
  /// Shown while the start scene is loaded, hidden in every other scene.
  Ref<Entity> targetObject;

  /// First instance wins and survives scene changes; a later copy discards its object.
  void awake() override;
  /// Registers for the scene-loaded notification (once).
  void onEnable() override;
  /// Unregisters.
  void onDestroy() override;

 private:
  bool subscribed_ = false;
};

/// A spinner: turns its object by `angle` degrees every frame.
class Loading : public Component {
 public:
  /// Degrees per frame (counter-clockwise; not scaled by frame time).
  float angle = -6;
  /// Turns the object about the screen's depth axis around its own position.
  void update() override;
};

/// The connection popup.
class Connecting : public Component {
 public:
  /// The live instance (the newest copy).
  static Connecting* Instance;
  /// The "connection failed" panel.
  Ref<Entity> failedPanel;
  /// The "connecting" panel.
  Ref<Entity> connectingPanel;
  /// The "not connected" popup; its image turns black at alpha 0.9.
  Ref<Image> popUpPanel;
  /// The popup's canvas object.
  Ref<Entity> canvasObj;

  /// Becomes Instance and survives scene changes.
  void start() override;
  /// Unregisters.
  void onDestroy() override;

  /// Shows the connecting panel.
  void InternetConnecting();
  /// Shows the "not connected" popup for 2 seconds.
  void InternetNotConnected();
  /// Hides the panels and the canvas.
  void Close();

 private:
  Task closeAfterDelay();
};

/// Shows the rate button and its text whenever its object becomes enabled.
class IosOnly : public Component {
 public:
  /// The rate button.
  Ref<Entity> rateUSButton;
  /// The rate button's text.
  Ref<Label> rateUSText;
  /// Shows both.
  void onEnable() override;
};

}  // namespace brim
