// Textures: RGBA8 pixels on the CPU side; decoding and PNG encoding through SDL_image.
#include "platform/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>

#include "platform/backend/sdl_backend.h"
#include "platform/dynamic_library.h"
#include "platform/log.h"

namespace brim {

namespace {

// SDL_image, loaded when the first image file is decoded or encoded (the game draws its pictures
// itself; only loaded or saved files need it).
#define IMG_FUNCTIONS(X) X(IMG_Init) X(IMG_Load_RW) X(IMG_SavePNG_RW)
// The same IMG_FUNCTIONS list declares the fields here and binds them in img(), so a name added to
// the list reaches both places.
struct ImgApi {
  IMG_FUNCTIONS(BRIM_LIBRARY_FIELD)
};

// The library, loaded and started on the first call; nullptr when it cannot be had.
const ImgApi* img() {
  // The static initializer runs once even when several threads arrive together, and it keeps a
  // failure too: after a nullptr, later calls do not try to load the library again.
  static const ImgApi* api = [] {
    const ImgApi* a = detail::loadLibrary<ImgApi>(
        "libSDL2_image-2.0.so.0", [](detail::Binder& b, ImgApi& t) { IMG_FUNCTIONS(BRIM_LIBRARY_BIND) });
    if (a) a->IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return a;
  }();
  return api;
}

// Starts at 1 because Texture::id() uses 0 for an empty texture; atomic so that textures can be
// made on several threads without sharing a number.
std::atomic<std::uint64_t> nextTextureId{1};

// Larger pictures than this are refused: 16384 x 16384 would already be a gigabyte of pixels.
constexpr int kMaxSide = 16384;

bool sizeOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// SDL_RWops that appends everything written to a std::string (SDL2 has no growable memory stream).
struct StringSink {
  // Not owned: the string must outlive the SDL_RWops that points here.
  std::string* out;
};

Sint64 sinkSize(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<StringSink*>(rw->hidden.unknown.data1)->out->size());
}
Sint64 sinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // PNG writing only appends; report the end so tell() works.
  (void)offset;
  (void)whence;
  return sinkSize(rw);
}
size_t sinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
// SDL expects the number of objects written, not bytes: size 4 and num 3 append 12 bytes and
// return 3.
size_t sinkWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t num) {
  auto* s = static_cast<StringSink*>(rw->hidden.unknown.data1);
  s->out->append(static_cast<const char*>(ptr), size * num);
  return num;
}
// Frees only the SDL_RWops; the sink and its string are locals of encodePng.
int sinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

// A surface viewing the texture's pixels (no copy); valid while `px` lives.
SDL_Surface* surfaceOver(int w, int h, const std::vector<std::uint8_t>& px) {
  // SDL takes a non-const pointer, hence the cast, but the pixels are shared between texture
  // copies, so nothing may draw on this surface. Freeing the surface leaves them alone.
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(px.data()), w, h, 32, w * 4,
                                            SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

namespace sdl {

bool initImage() { return img() != nullptr; }

}  // namespace sdl

// The caller must supply width * height * 4 readable bytes, 24 for a 3 x 2 picture; the length
// cannot be checked here.
Texture Texture::fromPixels(int width, int height, const std::uint8_t* rgba) {
  if (!rgba || !sizeOk(width, height)) return {};
  std::size_t n = static_cast<std::size_t>(width) * height * 4;
  return fromPixels(width, height, std::vector<std::uint8_t>(rgba, rgba + n));
}

Texture Texture::fromPixels(int width, int height, std::vector<std::uint8_t> rgba) {
  // The exact match matters because pixel() and surfaceOver() compute offsets from the width and
  // height alone.
  if (!sizeOk(width, height) || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
  auto d = std::make_shared<Data>();
  d->w = width;
  d->h = height;
  d->px = std::move(rgba);
  d->id = nextTextureId.fetch_add(1);
  Texture t;
  t.d_ = std::move(d);
  return t;
}

Texture Texture::fromEncoded(std::string_view bytes) {
  // SDL_RWFromConstMem takes the length as an int, so longer input is refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    log::warn("Image could not be decoded");
    return {};
  }
  // A null `rw` also stands for a missing library, which keeps the next line from calling through
  // a null img().
  SDL_RWops* rw = sdl::initImage() ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
  // The 1 hands `rw` over: SDL_image closes it whether or not decoding succeeds.
  SDL_Surface* s = rw ? img()->IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    log::warn("Image could not be decoded");
    return {};
  }
  Texture out;
  if (sizeOk(s->w, s->h)) {
    // Decoded files may be palettized or lack alpha; converting gives the R,G,B,A byte order that
    // textures hold.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (c) {
      std::vector<std::uint8_t> px(static_cast<std::size_t>(c->w) * c->h * 4);
      SDL_LockSurface(c);
      // Copied row by row because a surface's pitch may be larger than width * 4, while texture
      // rows are packed.
      for (int y = 0; y < c->h; ++y)
        std::memcpy(px.data() + static_cast<std::size_t>(y) * c->w * 4,
                    static_cast<const std::uint8_t*>(c->pixels) + static_cast<std::size_t>(y) * c->pitch,
                    static_cast<std::size_t>(c->w) * 4);
      SDL_UnlockSurface(c);
      out = fromPixels(c->w, c->h, std::move(px));
      SDL_FreeSurface(c);
    }
  }
  SDL_FreeSurface(s);
  // Reports both a refused size and a failed conversion, which leave `out` empty.
  if (!out.valid()) log::warn("Image could not be decoded");
  return out;
}

Texture Texture::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::warn("Image file could not be read: " + file.string());
    return {};
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    log::warn("Image file could not be read: " + file.string());
    return {};
  }
  return fromEncoded(bytes);
}

Texture Texture::deferred(int width, int height, std::function<Texture()> paint) {
  if (!sizeOk(width, height) || !paint) return {};
  auto d = std::make_shared<Data>();
  d->w = width;
  d->h = height;
  // The id is given before painting, so it stays the same when the pixels arrive.
  d->id = nextTextureId.fetch_add(1);
  d->paint = std::move(paint);
  Texture t;
  t.d_ = std::move(d);
  return t;
}

// Every read of the pixels passes through here. Concurrent first readers wait until one has
// finished painting. The painter must not read the texture it is painting, since that would enter
// the same once_flag again. If it throws, the flag stays unset and the next read tries again.
const Texture::Data* Texture::ready() const {
  if (!d_) return nullptr;
  std::call_once(d_->once, [d = d_.get()] {
    if (!d->paint) return;
    Texture made = d->paint();
    // Releases whatever the painter captured.
    d->paint = nullptr;
    if (made.width() == d->w && made.height() == d->h) {
      d->px = made.pixels();
    } else {
      log::warn("Image painter made " + std::to_string(made.width()) + "x" + std::to_string(made.height()) +
                " pixels for a " + std::to_string(d->w) + "x" + std::to_string(d->h) + " picture; it stays clear");
      // Zero bytes of the promised size keep the width * height * 4 rule: a 4 x 4 picture gets 64.
      d->px.assign(static_cast<std::size_t>(d->w) * d->h * 4, 0);
    }
  });
  return d_.get();
}

bool Texture::painted() const { return d_ && !d_->paint; }

const std::vector<std::uint8_t>& Texture::pixels() const {
  // Gives empty textures something lasting to return by reference.
  static const std::vector<std::uint8_t> none;
  const Data* d = ready();
  return d ? d->px : none;
}

Color Texture::pixel(int x, int y) const {
  const Data* d = ready();
  if (!d || x < 0 || y < 0 || x >= d->w || y >= d->h) return {0, 0, 0, 0};
  // In a picture 4 wide, pixel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24.
  const std::uint8_t* p = d->px.data() + (static_cast<std::size_t>(y) * d->w + x) * 4;
  return Color::rgb255(p[0], p[1], p[2], p[3]);
}

std::string Texture::encodePng(PngChannels channels) const {
  const Data* d = ready();
  if (!d) return {};
  SDL_Surface* s = sdl::initImage() ? surfaceOver(d->w, d->h, d->px) : nullptr;
  if (s && channels == PngChannels::Rgb) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    // The view is released before the result is tested; a failed conversion leaves `s` null for
    // the check below.
    SDL_FreeSurface(s);
    s = rgb;
  }
  if (!s) {
    log::warn("Image could not be encoded");
    return {};
  }
  std::string out;
  StringSink sink{&out};
  SDL_RWops* rw = SDL_AllocRW();
  bool ok = false;
  if (rw) {
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = sinkSize;
    rw->seek = sinkSeek;
    rw->read = sinkRead;
    rw->write = sinkWrite;
    rw->close = sinkClose;
    rw->hidden.unknown.data1 = &sink;
    // The 1 closes `rw` through sinkClose before this returns, so `sink` and `out` outlive it.
    ok = img()->IMG_SavePNG_RW(s, rw, 1) == 0;
  }
  SDL_FreeSurface(s);
  if (!ok) {
    log::warn("Image could not be encoded");
    return {};
  }
  return out;
}

bool Texture::savePng(const std::filesystem::path& file, PngChannels channels) const {
  std::string png = encodePng(channels);
  if (png.empty()) return false;
  // Written beside the target and renamed over it, so a failed write leaves an older file intact.
  std::filesystem::path tmp = file;
  // "a.png" is written as "a.png.part" in the same directory, so the rename need not cross file
  // systems.
  tmp += ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closed before the test so that an error while flushing the last bytes is noticed too.
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      log::warn("Image file could not be written: " + file.string());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    log::warn("Image file could not be written: " + file.string());
    return false;
  }
  return true;
}

}  // namespace brim
