/*
 * Turns the promotion list into cached pictures and, on a separate path, opens the popup. fetchCo
 * downloads and parses the list and passes each entry to SetData, which sends "image" entries to
 * the image download and other types to the GIF fetch. Both kinds end in the SaveLoad cache, and
 * ShowPromoCo watches that same cache without waiting for a download.
 */
#include "online/game_promotion.h"

#include "online/gif_image_manager.h"
#include "online/promotion_cache.h"
#include "online/promotion_popup.h"
#include "online/remote_image.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace brim {

std::string& WebserviceRequest::RetriveDataRequest::RequestURL() {
  static std::string url = settings().promotionListUrl;
  return url;
}

std::optional<PromotionDataResponse> PromotionDataResponse::DeserializeFromString(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  auto last = text.find_last_not_of(space);
  // Keeps both end characters: for two spaces, "{}" and a line break, first is 2 and last is 3, so
  // the length is 3 - 2 + 1 = 2.
  return fromJson<PromotionDataResponse>(text.substr(first, last - first + 1));
}

void GamePromotion::GetData() { startTask(fetchCo(), "GetData"); }

Task GamePromotion::fetchCo() {
  const std::string url = WebserviceRequest::RetriveDataRequest::RequestURL();
  if (url.empty()) co_return;  // no promotion service is set
  HttpRequest req = httpGet(url, kMaxPromotionListBytes);
  co_await req;
  if (req.failed()) {
    log::warn(req.error());
    co_return;
  }
  auto reply = PromotionDataResponse::DeserializeFromString(req.text());
  if (!reply || reply->reskinning_details.empty()) {
    log::info(kPromotionListUnusableLog);
    co_return;
  }
  for (const PromoteData& entry : reply->reskinning_details) SetData(entry);
}

void GamePromotion::SetData(const PromoteData& data) {
  if (data.type == "image") {
    auto resource = RemoteImageResource::create(data.video, [data](RemoteImageResource& r) {
      SaveLoad* cache = SaveLoad::Instance;
      if (!cache || cache->IsDataExists(data.id)) return;
      // Caching bytes that are no picture would keep an empty promotion for good.
      if (!r.texture.valid()) {
        log::warn(kPromotionNoPictureLog + data.video);
        return;
      }
      // SaveFile comes first because SaveImg does nothing for an id that has no entry.
      cache->SaveFile(data);
      cache->SaveImg(r.texture, data.id);
    });
    resource->Start();
    return;
  }
  if (SaveLoad::Instance && SaveLoad::Instance->IsDataExists(data.id)) return;
  UniGifImageManager* gifs = UniGifImageManager::SharedManager();
  // A carrier of its own for this GIF, kept with the manager so a scene change does not drop it.
  Entity* holder = engine().create("GifCarrier", &gifs->entity());
  // SetGifFromUrlCoroutine turns away a carrier that is Loading, so two GIFs sharing one carrier
  // could lose the second.
  auto* carrier = holder->add<GifPlayer>();
  carrier->filterMode = GifFilterMode::Point;
  carrier->wrapMode = GifWrapMode::Clamp;
  RemoteImageResourceManager::SharedManager()->PlayGif(carrier, data.video, data, m_imgAspectCtrl.get());
}

void GamePromotion::Show() { startTask(ShowPromoCo(), "ShowPromoCo"); }

void GamePromotion::ShowTexture(const std::vector<Texture>& frames) {
  (void)frames;
  Show();
}

// An absent entry list holds this task back, an empty one does not: a list without entries ends
// the wait, and the popup then counts 0 and picks nothing.
Task GamePromotion::ShowPromoCo() {
  while (!SaveLoad::Instance || !SaveLoad::Instance->dataItem) co_await NextFrame{};
  if (PromotionPopUp* popup = promotionPopUp.get()) popup->Show();
}

}  // namespace brim
