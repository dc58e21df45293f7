// Screenshot sharing: the level screen's share button takes a picture of the screen as it is
// drawn, writes it to "shared img.png" in the cache folder (the next share replaces it) and hands
// it, with a message asking friends for help and the store page, to the share sheet.
#pragma once

#include <string>

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

/// The shared picture's file name in the cache folder.
inline constexpr const char* kSharedImageName = "shared img.png";
/// The share's subject.
inline constexpr const char* kShareSubject = "Come Play This Game!";
/// The share's message, before a line break and the store page address.
inline constexpr const char* kShareMessage =
    "Please help me in completing this level in super additive puzzle game - Brimlet. ";

/// The share's text: the message, a line break and the store page address (a setting).
std::string shareText();

/// Shares a screenshot of the level screen. It has no fields.
class ShareLevel : public Component {
 public:
  /// Starts the capture-and-share task (bound to the share button).
  void ShareImage();
  /// The task: waits for the end of the frame, captures the screen, writes the PNG, shares it.
  Task TakeSSAndShare();
};

}  // namespace brim
