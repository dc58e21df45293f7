// Cross-promotion: fetches the promotion list from the promotion service, hands each entry to the
// download of its kind (still images through the shared image queue, every time; GIFs through
// the GIF fetch task, only when not cached yet), and opens the promotion popup once the cache's
// entry list exists.
//
// The list address is the setting "promotionListUrl" (empty: no promotion is fetched). Every
// failure leaves one log line and the cache as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/promotion_records.h"
#include "platform/gif.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class PromotionPopUp;

/// The promotion service's requests.
struct WebserviceRequest {
  /// The promotion list request.
  struct RetriveDataRequest {
    /// The promotion list address: the setting, read once on first use (tests may replace it).
    static std::string& RequestURL();
  };
};

/// The largest promotion list reply accepted.
inline constexpr std::size_t kMaxPromotionListBytes = std::size_t{1} << 20;
/// Log line (prefix) when the list reply is not a promotion list.
inline constexpr const char* kPromotionListUnusableLog = "Promotion: the promotion list reply holds no entries";
/// Log line when a still image's download is no picture (it is not cached).
inline constexpr const char* kPromotionNoPictureLog =
    "Promotion: the downloaded still image is no picture; it is not cached: ";

/// Fetches the promotions and starts the popup.
class GamePromotion : public Component {
 public:
  Ref<PromotionPopUp> promotionPopUp;     ///< the popup to show (scene reference)
  Ref<GifAspectKeeper> m_imgAspectCtrl;   ///< adapts the shown picture to a GIF's size

  /// Starts the fetch task.
  void GetData();
  /// Dispatches one entry to the download of its kind.
  void SetData(const PromoteData& data);
  /// Starts the show task.
  void Show();
  /// The same as Show (the frames are ignored).
  void ShowTexture(const std::vector<Texture>& frames);
  /// The show task: waits frame by frame for the cache's entry list, then shows the popup.
  Task ShowPromoCo();
  /// The fetch task.
  Task fetchCo();
};

}  // namespace brim
