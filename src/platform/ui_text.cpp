// Text: the DejaVu fonts through SDL_ttf, the rendered-text cache, labels and the look of text fields.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace brim {

namespace {

// SDL_ttf, loaded when the first text is drawn (never for a headless run).
#define TTF_FUNCTIONS(X) \
  X(TTF_CloseFont) X(TTF_Init) X(TTF_OpenFont) X(TTF_Quit) \
  X(TTF_RenderUTF8_Blended_Wrapped) X(TTF_SetFontOutline) X(TTF_SetFontWrappedAlign)
// Its fields come from the same TTF_FUNCTIONS list that ttf() binds, so a newly needed function is
// added to that list.
struct TtfApi {
  TTF_FUNCTIONS(BRIM_LIBRARY_FIELD)
};

// The library, loaded on the first call; nullptr when it cannot be had.
const TtfApi* ttf() {
  // The static makes this a single attempt per process; a null result is remembered too.
  static const TtfApi* api = detail::loadLibrary<TtfApi>(
      "libSDL2_ttf-2.0.so.0", [](detail::Binder& b, TtfApi& t) { TTF_FUNCTIONS(BRIM_LIBRARY_BIND) });
  return api;
}

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxPixelSize = 512;
constexpr std::size_t kMaxOpenFonts = 48;

// Open fonts by style and pixel size, for the whole process (fonts do not belong to an engine).
class Fonts {
 public:
  static Fonts& get() {
    static Fonts fonts;
    return fonts;
  }
  ~Fonts() {
    // Fonts have to be closed before TTF_Quit shuts the library down.
    closeAll();
    // ttfReady_ is set only after the library was loaded and started, so ttf() is not null here.
    if (ttfReady_) ttf()->TTF_Quit();
  }

  // Returns an open font owned by this class, or nullptr when text cannot be drawn. The pointer
  // holds only until a later call reaches the bound and closes all fonts, so callers use it at
  // once and do not store it.
  TTF_Font* font(bool bold, int px) {
    if (!ready()) return nullptr;
    auto key = std::make_pair(bold, px);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    // One failed open marks the whole style as missing, which stops a new attempt and a new log
    // line on each draw. Sizes already open are still served by the lookup above.
    if (missing_[bold ? 1 : 0]) return nullptr;
    // Labels whose size animates would open a font per size: start over past a bound.
    if (open_.size() >= kMaxOpenFonts) closeAll();
    TTF_Font* f = ttf()->TTF_OpenFont(bold ? kBoldFont : kRegularFont, px);
    if (!f) {
      missing_[bold ? 1 : 0] = true;
      log::error(std::string("UI font could not be opened: ") + (bold ? kBoldFont : kRegularFont) +
                 " (install fonts-dejavu-core); text is not drawn");
      return nullptr;
    }
    open_[key] = f;
    return f;
  }

 private:
  bool ready() {
    if (ttfReady_) return true;
    // A failed load or start is final for the process, so its error is logged once.
    if (ttfFailed_) return false;
    if (!ttf()) {
      ttfFailed_ = true;
      log::error("SDL_ttf could not be loaded; text is not drawn");
      return false;
    }
    if (ttf()->TTF_Init() != 0) {
      ttfFailed_ = true;
      // TTF_GetError is a macro for SDL_GetError, which is why it is not in the list of loaded
      // functions.
      log::error(std::string("SDL_ttf could not start; text is not drawn: ") + TTF_GetError());
      return false;
    }
    ttfReady_ = true;
    return true;
  }
  void closeAll() {
    for (auto& [k, f] : open_) ttf()->TTF_CloseFont(f);
    open_.clear();
  }
  bool ttfReady_ = false, ttfFailed_ = false;
  bool missing_[2] = {false, false};
  std::map<std::pair<bool, int>, TTF_Font*> open_;
};

// A CPU RGBA8 image (non-premultiplied), bytes R, G, B, A.
struct Bitmap {
  int w = 0, h = 0;
  // Rows are packed without padding: pixel (x, y) starts at byte (y * w + x) * 4.
  std::vector<std::uint8_t> px;
};

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Renders one layer of text in a colour; an empty bitmap on failure.
Bitmap renderLayer(TTF_Font* font, const std::string& text, Color c, int wrapPx, HAlign align, int outlinePx) {
  Bitmap out;
  // Outline and alignment are state of the font object, which labels of the same style and size
  // share. Both are set before rendering, and the outline is reset afterwards.
  ttf()->TTF_SetFontOutline(font, outlinePx);
  ttf()->TTF_SetFontWrappedAlign(font, align == HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_CENTER);
  // Rendered opaque; the colour's own alpha is multiplied into the pixels at the end.
  SDL_Color col{channel(c.r), channel(c.g), channel(c.b), 255};
  // A wrap width of 0 breaks lines at newline characters only.
  SDL_Surface* s = ttf()->TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), col, static_cast<Uint32>(std::max(0, wrapPx)));
  ttf()->TTF_SetFontOutline(font, 0);
  if (!s) return out;
  // RGBA32 means the byte order R, G, B, A on either endianness, as Bitmap expects.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return out;
  out.w = rgba->w;
  out.h = rgba->h;
  out.px.resize(static_cast<std::size_t>(out.w) * out.h * 4);
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
  // The surface's pitch can be larger than w * 4, so rows are copied one at a time.
  for (int y = 0; y < out.h; ++y)
    std::copy_n(src + static_cast<std::size_t>(y) * rgba->pitch, static_cast<std::size_t>(out.w) * 4,
                out.px.data() + static_cast<std::size_t>(y) * out.w * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  // The colour's alpha applies to the whole layer.
  if (c.a < 1)
    for (std::size_t i = 3; i < out.px.size(); i += 4) out.px[i] = static_cast<std::uint8_t>(out.px[i] * std::max(0.0f, c.a));
  return out;
}

// Draws `src` over `dst` at (x, y) with ordinary alpha blending.
void blendOver(Bitmap& dst, const Bitmap& src, int x, int y) {
  for (int sy = 0; sy < src.h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst.h) continue;
    for (int sx = 0; sx < src.w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst.w) continue;
      const std::uint8_t* s = &src.px[(static_cast<std::size_t>(sy) * src.w + sx) * 4];
      std::uint8_t* d = &dst.px[(static_cast<std::size_t>(dy) * dst.w + dx) * 4];
      float sa = s[3] / 255.f, da = d[3] / 255.f;
      // Coverage adds up without passing 1: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
      float oa = sa + da * (1 - sa);
      // Both pixels are fully transparent; skipping them avoids a division by zero below.
      if (oa <= 0) continue;
      // The weighted sum is divided by the resulting alpha because Bitmap stores colours that are
      // not premultiplied.
      for (int k = 0; k < 3; ++k) d[k] = channel((s[k] / 255.f * sa + d[k] / 255.f * da * (1 - sa)) / oa);
      d[3] = channel(oa);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TextCache

const Texture& TextCache::update(const LabelDef& style, float pixelScale, int wrapPx) {
  // The key holds sizes after rounding to pixels, so a scale change too small to alter any of them
  // reuses the texture.
  Key k;
  k.text = style.text;
  // Rounding a NaN or infinite value to an integer is undefined, so such a scale becomes 0 and
  // ends in an empty texture. A mirrored frame's negative scale counts by its magnitude.
  float scale = std::isfinite(pixelScale) ? std::fabs(pixelScale) : 0;
  k.px = std::clamp(static_cast<int>(std::lround(style.fontSize * scale)), 0, kMaxPixelSize);
  k.outlinePx = std::clamp(static_cast<int>(std::lround(style.outlineWidth * scale)), 0, 64);
  k.shadowX = std::clamp(static_cast<int>(std::lround(style.shadowOffset.x * scale)), -64, 64);
  k.shadowY = std::clamp(static_cast<int>(std::lround(style.shadowOffset.y * scale)), -64, 64);
  k.wrapPx = std::max(0, wrapPx);
  k.color = style.color;
  k.outlineColor = style.outlineColor;
  k.shadowColor = style.shadowColor;
  k.bold = style.bold;
  k.hAlign = style.hAlign;
  if (valid_ && k == key_) return texture_;
  // The key is stored before rendering, so a failure is cached as well: the same text is not
  // retried, and its warning not repeated, until something in the key changes.
  key_ = k;
  valid_ = true;
  // Drops the old text first, so that the early returns below do not show it under the new key.
  texture_ = Texture{};
  if (k.text.empty() || k.px < 1) return texture_;
  TTF_Font* font = Fonts::get().font(k.bold, k.px);
  if (!font) return texture_;
  ++renders_;

  Bitmap main = renderLayer(font, k.text, k.color, k.wrapPx, k.hAlign, 0);
  if (main.w == 0 || main.h == 0) {
    log::warn("UI text could not be rendered: " + std::string(TTF_GetError()));
    return texture_;
  }
  bool hasShadow = (k.shadowX != 0 || k.shadowY != 0) && k.shadowColor.a > 0;
  bool hasOutline = k.outlinePx > 0 && k.outlineColor.a > 0;
  // Plain text needs no composition, so its pixels are handed over directly.
  if (!hasShadow && !hasOutline) {
    texture_ = Texture::fromPixels(main.w, main.h, std::move(main.px));
    return texture_;
  }
  int o = hasOutline ? k.outlinePx : 0;
  int sx = hasShadow ? k.shadowX : 0, sy = hasShadow ? k.shadowY : 0;
  // A shadow to the left or above needs room before the text. With shadowX = -3 and o = 2, the
  // outline starts at 3, the text at 5 and the shadow at 2, in a bitmap 4 + 3 pixels wider than
  // the text.
  int baseX = std::max(0, -sx), baseY = std::max(0, -sy);  // where the outline layer starts
  Bitmap out;
  out.w = main.w + 2 * o + std::abs(sx);
  out.h = main.h + 2 * o + std::abs(sy);
  out.px.assign(static_cast<std::size_t>(out.w) * out.h * 4, 0);
  // Layers go from back to front: shadow, outline, then the text itself.
  if (hasShadow) {
    Bitmap shadow = renderLayer(font, k.text, k.shadowColor, k.wrapPx, k.hAlign, 0);
    blendOver(out, shadow, baseX + o + sx, baseY + o + sy);
  }
  if (hasOutline) {
    // The outlined layer is 2 * o wider: wrapping it 2 * o wider keeps centred and right-aligned
    // lines where the text layer puts them (same line breaks, same alignment).
    Bitmap outline = renderLayer(font, k.text, k.outlineColor, k.wrapPx > 0 ? k.wrapPx + 2 * o : 0, k.hAlign, o);
    blendOver(out, outline, baseX, baseY);
  }
  blendOver(out, main, baseX + o, baseY + o);
  texture_ = Texture::fromPixels(out.w, out.h, std::move(out.px));
  return texture_;
}

// ---------------------------------------------------------------------------------------------
// Label

void Label::draw(Renderer& r, const UiFrame& f) {
  Rect rect = f.screenRect();
  float sy = std::fabs(f.scale.y), sx = std::fabs(f.scale.x);
  // The wrap width is in window pixels, as the text is rendered at its final height; a rect
  // narrower than one pixel turns wrapping off.
  int wrapPx = def.wrap && rect.w >= 1 ? static_cast<int>(rect.w) : 0;
  // The scale passed is the vertical one. With sy = 0.5 and sx = 1, a texture 80 pixels wide is
  // drawn 160 wide below.
  const Texture& t = cache_.update(def, sy, wrapPx);
  if (!t.valid()) return;
  // The text is rendered at the vertical scale; a different horizontal scale stretches it.
  float w = t.width() * (sy > 0 ? sx / sy : 1), h = static_cast<float>(t.height());
  // Text wider than the rect is not cut here: centred text 140 wide in a rect of 100 starts 20
  // pixels left of it.
  float x = def.hAlign == HAlign::Left    ? rect.x
            : def.hAlign == HAlign::Right ? rect.x + rect.w - w
                                          : rect.x + (rect.w - w) / 2;
  float y = def.vAlign == VAlign::Top      ? rect.y
            : def.vAlign == VAlign::Bottom ? rect.y + rect.h - h
                                           : rect.y + (rect.h - h) / 2;
  // Only the position is rounded to whole pixels; the size keeps any horizontal stretch.
  r.drawScreenTexture(t, {std::round(x), std::round(y), w, h});
}

// ---------------------------------------------------------------------------------------------
// TextField: its look

void TextField::draw(Renderer& r, const UiFrame& f) {
  Rect rect = f.screenRect();
  if (rect.w <= 0 || rect.h <= 0) return;
  float sx = std::fabs(f.scale.x), sy = std::fabs(f.scale.y);
  float pad = def_.padding * sx;
  // Padding applies to the left and right only, and the width stops at 0 when the padding exceeds
  // the field.
  Rect inner{rect.x + pad, rect.y, std::max(0.0f, rect.w - 2 * pad), rect.h};
  bool showPlaceholder = text_.empty();
  LabelDef style;
  style.text = showPlaceholder ? def_.placeholder : text_;
  style.fontSize = def_.fontSize;
  style.color = showPlaceholder ? def_.placeholderColor : def_.textColor;
  style.hAlign = HAlign::Left;
  style.wrap = false;
  const Texture& t = cache_.update(style, sy, 0);
  bool hasFocus = focused();
  // Must be matched by the popScreenClip at the end, so no return may be added in between. The
  // clip is the full rect, so scrolled text can show in the padding.
  r.pushScreenClip(rect);
  float textW = 0;
  float x = inner.x;
  if (t.valid()) {
    float w = static_cast<float>(t.width()), h = static_cast<float>(t.height());
    // While editing, a text longer than the field shows its end, where the caret is.
    if (hasFocus && !showPlaceholder && w > inner.w) x = inner.x + inner.w - w;
    // A focused text 140 wide in an inner width of 100 starts 40 pixels left of the inner edge,
    // which puts its end at the right edge.
    r.drawScreenTexture(t, {std::round(x), std::round(rect.y + (rect.h - h) / 2), w, h});
    // A placeholder leaves textW at 0, so the caret stands at the start of the field.
    if (!showPlaceholder) textW = w;
  }
  // The caret blinks on real time: shown for the first half of each second, hidden for the second
  // half.
  if (hasFocus && std::fmod(realTime(), 1.0f) < 0.5f) {
    float caretH = def_.fontSize * sy * 1.1f;
    // Capped at the inner right edge, where the caret stays once the text has filled the field.
    float caretX = std::min(x + textW + 1, inner.x + inner.w);
    // Three design units wide, but at least one pixel so that it does not vanish at small scales.
    r.fillScreenRect({std::round(caretX), rect.y + (rect.h - caretH) / 2, std::max(1.0f, 3 * sx), caretH},
                     def_.textColor);
  }
  r.popScreenClip();
}

}  // namespace brim
