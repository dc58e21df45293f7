// The cross-promotion popup: shows one cached promotion picked at random (a still image, or a
// GIF played in a loop) with its heading; the play button opens the promotion's link.
//
// It reads only the cache, never the network. A GIF is shown only while an active object named
// "LevelComp" or "HideBanner" exists; still images show in any scene. The play button opens only
// http and https links, through the desktop opener (no shell). Closing is the scene's business.
#pragma once

#include <string>
#include <vector>

#include "online/promotion_records.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/ui.h"

namespace brim {

/// Log line of the play button.
inline constexpr const char* kPlayClickLog = "OnClickPlay";
/// Log line (prefix) when the link is not an http or https address.
inline constexpr const char* kPlayLinkRefusedLog = "Promotion: the link is not an http or https address: ";

/// The popup.
class PromotionPopUp : public Component {
 public:
  Ref<Label> messageText;       ///< shows the heading
  Ref<PictureArea> _rawImage;   ///< shows the picture or the GIF frame
  Ref<Button> playButton;       ///< opens the link

  std::string link;       ///< what the play button opens
  std::string videoLink;  ///< the shown entry's picture address (kept, not used)
  int dataCount = 0;      ///< number of cache entries when last shown

  /// Counts the cached entries and shows one, when the cache's list exists.
  void Show();
  /// Picks an entry at random and shows it.
  void ChangePromotion();
  /// Shows an entry's heading and points the play button at its link.
  void SetData(const PromoteData& data);
  /// Logs "OnClickPlay" and opens the link (http and https only).
  void OnClickPlay();
  /// Plays the frames in a loop, `delay` seconds of game time each.
  Task PlayGif(std::vector<Texture> frames, float delay);
  /// Playback stops when the popup is hidden.
  void onDisable() override;

 private:
  int changes_ = 0;  // counts ChangePromotion calls, so late GIF frames of an earlier pick are dropped
};

}  // namespace brim
