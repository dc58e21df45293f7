#include "online/share_level.h"

#include <filesystem>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/share.h"

namespace brim {

std::string shareText() { return std::string(kShareMessage) + "\n" + settings().storePageUrl; }

void ShareLevel::ShareImage() { startTask(TakeSSAndShare(), "TakeSSAndShare"); }

Task ShareLevel::TakeSSAndShare() {
  // 1. The screen is fully drawn at the end of the frame.
  co_await EndOfFrame{};

  // 2-3. The screen's pixels at its current size. A headless run that draws no frames still has
  // a screen: it is drawn now.
  Renderer& screen = renderer();
  if (!engine().renderingEnabled) screen.renderNow();
  Texture picture = screen.capture();
  if (!picture.valid()) co_return;

  // 4-6. The picture, without alpha, replaces the last one shared; a failed write ends the share
  // (savePng has logged it).
  const std::filesystem::path path = files::cacheFolder() / kSharedImageName;
  if (!picture.savePng(path, PngChannels::Rgb)) co_return;

  // 7. The share sheet.
  NativeShare().AddFile(path).SetSubject(kShareSubject).SetText(shareText()).Share();
}

}  // namespace brim
