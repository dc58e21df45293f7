#include "online/promotion_popup.h"

#include "online/promotion_cache.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/gif.h"
#include "platform/log.h"

namespace brim {

namespace {

// Shows a texture, fitting the picture's rect to its proportions when the rect has a keeper.
void showTexture(PictureArea* area, Texture t) {
  if (!area) return;
  if (auto* keeper = area->entity().get<GifAspectKeeper>()) keeper->FixAspectRatio(t.width(), t.height());
  area->setTexture(std::move(t));
}

}  // namespace

void PromotionPopUp::Show() {
  SaveLoad* cache = SaveLoad::Instance;
  if (!cache || !cache->dataItem) return;
  dataCount = static_cast<int>(cache->dataItem->_userDB.size());
  ChangePromotion();
}

void PromotionPopUp::ChangePromotion() {
  SaveLoad* cache = SaveLoad::Instance;
  if (dataCount <= 0 || !cache || !cache->dataItem) return;
  const int count = std::min(dataCount, static_cast<int>(cache->dataItem->_userDB.size()));
  if (count <= 0) return;
  const UserDB entry = cache->dataItem->_userDB[device::random().rangeInt(0, count)];
  const int change = ++changes_;
  stopTask("PlayGif");
  if (_rawImage) _rawImage->clear();
  if (entry.data.type == "image") {
    entity().setActive(true);
    if (_rawImage) {
      _rawImage->clear();
      showTexture(_rawImage.get(), cache->LoadTexture(entry.imagePath));
    }
  } else {
    Ref<PromotionPopUp> self(this);
    const float delay = entry.delayTime;
    cache->LoadGif(entry.gifDirectories, [self, delay, change](std::vector<Texture> frames) {
      PromotionPopUp* popup = self.get();
      // Frames that arrive after another promotion was picked belong to no shown entry.
      if (!popup || popup->changes_ != change) return;
      Engine& e = popup->engine();
      if (!e.find("LevelComp") && !e.find("HideBanner")) return;
      popup->entity().setActive(true);
      if (popup->_rawImage) popup->_rawImage->clear();
      popup->stopTask("PlayGif");
      popup->startTask(popup->PlayGif(std::move(frames), delay), "PlayGif");
    });
  }
  SetData(entry.data);
}

void PromotionPopUp::SetData(const PromoteData& data) {
  if (messageText) messageText->setText(data.heading);
  videoLink = data.video;
  link = data.link;
  if (playButton) {
    playButton->removeAllListeners();
    Ref<PromotionPopUp> self(this);
    playButton->addListener([self] {
      if (PromotionPopUp* popup = self.get()) popup->OnClickPlay();
    });
  }
}

void PromotionPopUp::OnClickPlay() {
  log::info(kPlayClickLog);
  // Only web pages: the link comes from the network and must not open local files or programs.
  if (link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) {
    log::warn(kPlayLinkRefusedLog + link);
    return;
  }
  device::openUrl(link);
}

Task PromotionPopUp::PlayGif(std::vector<Texture> frames, float delay) {
  if (frames.empty()) co_return;
  // A delay of 0 would show a new frame every frame step without end.
  const float wait = delay > 0 ? delay : 0.1f;
  for (;;) {
    for (const Texture& frame : frames) {
      showTexture(_rawImage.get(), frame);
      co_await Seconds{wait};
    }
  }
}

void PromotionPopUp::onDisable() { stopTask("PlayGif"); }

}  // namespace brim
