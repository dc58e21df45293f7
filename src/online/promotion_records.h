// The cross-promotion records: one promotion entry as the promotion service sends it, the
// service's reply, and the cache index records that list what is cached on the device.
#pragma once

#include <string>
#include <string_view>
#include <optional>
#include <vector>

namespace brim {

/// One promotion entry; every member is a JSON string.
struct PromoteData {
  std::string id;       ///< cache key
  std::string video;    ///< picture address: a still image when `type` is "image", else a GIF
  std::string heading;  ///< the popup's message
  std::string link;     ///< opened by the popup's play button
  std::string type;     ///< "image" (exactly) for a still image; anything else is a GIF
  std::string status;   ///< kept with the entry; not used by the game

  /// Lists the members for the JSON reader and writer, in reply order.
  template <class V>
  void fields(V& v) {
    v("id", id);
    v("video", video);
    v("heading", heading);
    v("link", link);
    v("type", type);
    v("status", status);
  }
};

/// The promotion service's reply.
struct PromotionDataResponse {
  std::vector<PromoteData> reskinning_details;  ///< the entries in list order

  /// Lists the members for the JSON reader.
  template <class V>
  void fields(V& v) {
    v("reskinning_details", reskinning_details);
  }

  /// The reply read from a body: nothing when it is absent, blank or not the expected object.
  static std::optional<PromotionDataResponse> DeserializeFromString(std::string_view text);
};

/// One cached promotion.
struct UserDB {
  std::string id;              ///< the promotion's id, unique in the cache
  std::string imagePath;       ///< absolute path of the still image's PNG; empty for GIFs
  std::string gifDirectories;  ///< absolute path of the GIF's frame folder; empty for stills
  float delayTime = 0;         ///< seconds per GIF frame (the first frame's delay); 0 for stills
  PromoteData data;            ///< the entry as received

  /// Lists the members for the JSON reader and writer, in index file order.
  template <class V>
  void fields(V& v) {
    v("id", id);
    v("imagePath", imagePath);
    v("gifDirectories", gifDirectories);
    v("delayTime", delayTime);
    v("data", data);
  }
};

/// The cache index: every cached promotion, in the order they were added.
struct AllDataItems {
  std::vector<UserDB> _userDB;  ///< absent in the file: an empty list

  /// Lists the members for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("_userDB", _userDB);
  }
};

}  // namespace brim
