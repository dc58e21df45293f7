// The renderer subsystem on SDL2: the frame (offscreen surface or window target), screen-space
// drawing for the UI, screen capture, and the visibility report.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/backend/render_impl.h"
#include "platform/log.h"

namespace brim {

// Draws one frame at a time on SDL2: renderFrame() has ensure() open the SDL renderer on first
// need, draws the world and then the screen layers at the fixed frame size, and for a window
// scales the finished frame into it. Shapes collect in a shared mesh that flush() submits, so a
// call that draws directly has to flush first to keep the painting order. Screen drawing works
// only while a frame is being drawn. Afterwards capture() can read the frame back, and
// afterRender() compares each entity's visibility with the frame before to send onLeftView.
static_assert(sizeof(sdl::Vertex) == sizeof(SDL_Vertex), "vertex layouts must match");
// flush() passes the mesh's vertices to SDL through a reinterpret_cast, so size and field offsets
// have to agree exactly.
static_assert(offsetof(sdl::Vertex, r) == offsetof(SDL_Vertex, color), "vertex layouts must match");
static_assert(offsetof(sdl::Vertex, u) == offsetof(SDL_Vertex, tex_coord), "vertex layouts must match");

namespace {

// Textures not drawn for this many frames are dropped from the GPU (their pixels stay on the CPU).
constexpr std::uint64_t kTextureIdleFrames = 600;

// Rounds outward, so a pixel that is only partly covered stays inside: x 10.4 with width 5.2 ends
// at 15.6 and gives pixels 10 to 16, width 6. A negative size counts as zero.
SDL_Rect pixelRect(Rect px) {
  int x0 = static_cast<int>(std::floor(px.x)), y0 = static_cast<int>(std::floor(px.y));
  int x1 = static_cast<int>(std::ceil(px.x + std::max(0.0f, px.w)));
  int y1 = static_cast<int>(std::ceil(px.y + std::max(0.0f, px.h)));
  return {x0, y0, x1 - x0, y1 - y0};
}

void setDrawColor(SDL_Renderer* r, Color c) {
  std::uint8_t cr, cg, cb, ca;
  sdl::toBytes(c, cr, cg, cb, ca);
  SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
}

// The tint stays on the SDL texture until it is set again, which is why flush() puts it back to
// white before it draws a mesh with the texture.
void tintTexture(SDL_Texture* t, Color c) {
  std::uint8_t cr, cg, cb, ca;
  sdl::toBytes(c, cr, cg, cb, ca);
  SDL_SetTextureColorMod(t, cr, cg, cb);
  SDL_SetTextureAlphaMod(t, ca);
}

// Whether the machine has a graphics device that OpenGL can use: a DRM render node or NVIDIA's
// own device. Without one, SDL's OpenGL renderer runs on Mesa's software rasteriser, which costs
// more to start (loading LLVM, compiling its shaders on the first frame) than SDL's own software
// renderer costs to draw a frame whose still back is composed.
bool hasGraphicsDevice() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  // A missing /dev/dri sets ec, so the loop body never runs and the answer is false. A name such
  // as renderD128 counts; card0 does not.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// The software renderer drawing straight into the window's surface. SDL would otherwise open an
// OpenGL context first to see whether a GL texture presents faster than X11's shared memory (and
// on Mesa's rasteriser it does not); a choice made in the environment still wins.
SDL_Renderer* softwareWindowRenderer(SDL_Window* window) {
  // SDL_SetHint gives way to an environment variable of the same name, which is how the user's
  // choice wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Backend state

Renderer::Impl::~Impl() { release(); }

// Textures go before the renderer that made them, and the surface goes last because the offscreen
// renderer draws into it. The window, the layers and the registered components stay, so the next
// ensure() can rebuild everything. Calling it twice is harmless, as each pointer is cleared.
void Renderer::Impl::release() {
  for (auto& [id, c] : textures)
    if (c.tex) SDL_DestroyTexture(c.tex);
  textures.clear();
  dropStill();
  meshTex = nullptr;
  mesh.clear();
  if (target) SDL_DestroyTexture(target);
  target = nullptr;
  if (r) SDL_DestroyRenderer(r);
  r = nullptr;
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
  hasFrame = false;
}

// Opens the renderer on first use, trying in turn the accelerated window renderer, the software
// window renderer and an offscreen surface. Returns false only when even the surface fails.
bool Renderer::Impl::ensure() {
  if (r) return true;
  if (failed) return false;
  if (window && window->window) {
    // A renderer named in the environment (SDL_RENDER_DRIVER) is SDL's to pick.
    const bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    if (chosen || hasGraphicsDevice())
      r = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) r = softwareWindowRenderer(window->window);
    if (r) {
      // The frame is drawn into a texture of the logical size, so drawing code uses the same pixel
      // coordinates whatever size the window has, and capture() can still read it after
      // presenting.
      target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
      if (!target) {
        SDL_DestroyRenderer(r);
        r = nullptr;
      }
    }
    if (!r) {
      log::warn(std::string("Renderer: the window cannot be drawn into, drawing offscreen: ") + SDL_GetError());
      // Without its window the renderer counts as headless from here on, and the block below makes
      // the offscreen surface.
      window.reset();
    }
  }
  if (!r) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface) r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
      log::error(std::string("Renderer: no software renderer: ") + SDL_GetError());
      if (surface) SDL_FreeSurface(surface);
      surface = nullptr;
      // Stops later frames from trying and logging again; useWindow() clears it for a new attempt.
      failed = true;
      return false;
    }
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return true;
}

// Returns the GPU copy of a picture, making it on first use, or nullptr when the picture is
// invalid or no copy can be made. The cache owns the result and may destroy it once idle, so
// callers ask again for each drawing. A hit does not look at the pixels, so an id has to stand for
// one fixed picture.
SDL_Texture* Renderer::Impl::upload(const Texture& t) {
  if (!t.valid() || !ensure()) return nullptr;
  auto it = textures.find(t.id());
  if (it != textures.end()) {
    it->second.lastUsed = frameNo;
    return it->second.tex;
  }
  SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
  if (!tex) {
    log::warn(std::string("Renderer: texture upload failed: ") + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(tex, nullptr, t.pixels().data(), t.width() * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  textures[t.id()] = {tex, frameNo};
  return tex;
}

// Submits the collected triangles in one call and empties the mesh. It runs before any change of
// state that applies to whole draw calls, such as the clip.
void Renderer::Impl::flush() {
  if (mesh.indices.empty() || !r) {
    mesh.clear();
    return;
  }
  if (meshTex) {
    // drawScreenTexture() may have left a tint on this texture; mesh vertices carry their own
    // colour, and the two would multiply.
    SDL_SetTextureColorMod(meshTex, 255, 255, 255);
    SDL_SetTextureAlphaMod(meshTex, 255);
  }
  SDL_RenderGeometry(r, meshTex, reinterpret_cast<const SDL_Vertex*>(mesh.verts.data()),
                     static_cast<int>(mesh.verts.size()), mesh.indices.data(),
                     static_cast<int>(mesh.indices.size()));
  stats.triangles += mesh.triangles();
  mesh.clear();
}

// True only between the two inFrame assignments in renderFrame(). The warning is logged once, so a
// misplaced call cannot flood the log.
bool Renderer::Impl::canDraw() {
  if (inFrame && r) return true;
  if (!warnedOutside) {
    warnedOutside = true;
    log::warn("Renderer: screen drawing outside a screen layer is ignored");
  }
  return false;
}

void Renderer::Impl::drawLayers() {
  auto list = layers;  // a layer may add or remove layers while drawing
  // The stable sort keeps layers of equal order in the sequence they were added.
  std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->order < b->order; });
  for (auto& l : list) {
    // The copied list still holds a layer that an earlier one removed during this frame; the flag
    // keeps it from drawing.
    if (l->removed) continue;
    l->draw(*self);
    // Has to come before the clips are reset, so shapes still in the mesh are cut by the clip they
    // were drawn under.
    flush();
    // A layer that forgot to pop its clips does not clip the next one.
    if (!clips.empty()) {
      clips.clear();
      clipEmpty = false;
      SDL_RenderSetClipRect(r, nullptr);
    }
  }
}

// With present false the frame is drawn and counted but the window keeps its old picture. When no
// renderer can be opened, nothing changes, not even the counts.
void Renderer::Impl::renderFrame(bool present) {
  if (!ensure()) return;
  ++frameNo;
  stats.drawables = 0;
  stats.triangles = 0;
  stats.composed = 0;
  prepareOnce();
  if (target) SDL_SetRenderTarget(r, target);
  inFrame = true;
  drawWorld();
  flush();
  drawLayers();
  flush();
  inFrame = false;
  if (target) {
    SDL_SetRenderTarget(r, nullptr);
    if (present) {
      int ow = w, oh = h;
      // Asked after the target is unset, because SDL reports the target's size while one is set.
      // If the call fails, the frame size stands in.
      SDL_GetRendererOutputSize(r, &ow, &oh);
      // The whole window is cleared to black first, so any part the frame's rectangle leaves free
      // is black.
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
      SDL_Rect dst = window->frameRect(ow, oh);
      SDL_RenderCopy(r, target, nullptr, &dst);
      SDL_RenderPresent(r);
    }
  } else {
    // SDL queues its drawing commands; with no present to push them out, this brings them onto the
    // surface.
    SDL_RenderFlush(r);
  }
  hasFrame = true;
  ++stats.frames;
  // Forget textures that have not been drawn for a while.
  if (frameNo % 120 == 0)
    for (auto it = textures.begin(); it != textures.end();) {
      // Checked every 120 frames, so a texture may outlive the limit a little: last used in frame
      // 100, it stays at frame 600 (idle for 500) and goes at frame 720 (idle for 620).
      if (frameNo - it->second.lastUsed > kTextureIdleFrames) {
        SDL_DestroyTexture(it->second.tex);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
}

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  // Keeps surface and texture sizes positive and bounded: 0 becomes 1 and 20000 becomes 16384.
  impl_->w = std::clamp(width, 1, 16384);
  impl_->h = std::clamp(height, 1, 16384);
}

// Defined in this file because unique_ptr needs the complete Impl to delete it.
Renderer::~Renderer() = default;

// Everything made by the old renderer is freed, since textures cannot move to another one. The
// window itself is first drawn into at the next ensure().
void Renderer::useWindow(Window& window) {
  impl_->release();
  impl_->failed = false;
  impl_->window = window.impl();
  if (impl_->window) {
    impl_->window->logicalW = impl_->w;
    impl_->window->logicalH = impl_->h;
  }
}

bool Renderer::headless() const { return !(impl_->window && impl_->window->window); }

Vec2 Renderer::screenSize() const { return {static_cast<float>(impl_->w), static_cast<float>(impl_->h)}; }

void Renderer::fillScreenRect(Rect px, Color c) {
  if (!impl_->canDraw() || impl_->clipEmpty || px.w <= 0 || px.h <= 0) return;
  // Puts shapes still waiting in the mesh on the screen first, so this rectangle covers them and
  // not the reverse.
  impl_->flush();
  setDrawColor(impl_->r, c);
  SDL_SetRenderDrawBlendMode(impl_->r, SDL_BLENDMODE_BLEND);
  SDL_FRect fr{px.x, px.y, px.w, px.h};
  SDL_RenderFillRectF(impl_->r, &fr);
}

void Renderer::drawScreenTexture(const Texture& t, Rect dstPx, Color tint, float angleDeg) {
  if (!impl_->canDraw() || impl_->clipEmpty || dstPx.w <= 0 || dstPx.h <= 0) return;
  SDL_Texture* tex = impl_->upload(t);
  if (!tex) return;
  // The flush has to precede the tint: it sets the mesh's texture back to white, and that may be
  // this very texture.
  impl_->flush();
  tintTexture(tex, tint);
  SDL_FRect dst{dstPx.x, dstPx.y, dstPx.w, dstPx.h};
  if (angleDeg == 0)
    SDL_RenderCopyF(impl_->r, tex, nullptr, &dst);
  else
    SDL_RenderCopyExF(impl_->r, tex, nullptr, &dst, angleDeg, nullptr, SDL_FLIP_NONE);
}

void Renderer::drawScreenTextureRegion(const Texture& t, Rect srcPx, Rect dstPx, Color tint) {
  if (!impl_->canDraw() || impl_->clipEmpty || dstPx.w <= 0 || dstPx.h <= 0) return;
  SDL_Texture* tex = impl_->upload(t);
  if (!tex) return;
  // Keep the source inside the texture.
  float x0 = std::clamp(srcPx.x, 0.0f, static_cast<float>(t.width()));
  float y0 = std::clamp(srcPx.y, 0.0f, static_cast<float>(t.height()));
  // The trimmed source still fills all of dstPx: in a texture 100 wide, x 80 and width 40 leave
  // columns 80 to 100, stretched over the full width.
  float x1 = std::clamp(srcPx.x + srcPx.w, 0.0f, static_cast<float>(t.width()));
  float y1 = std::clamp(srcPx.y + srcPx.h, 0.0f, static_cast<float>(t.height()));
  if (x1 <= x0 || y1 <= y0) return;
  // Drawn as two textured triangles, so fractional source rectangles keep their exact extent.
  impl_->useTexture(tex);
  // SDL_RenderGeometry takes texture coordinates from 0 to 1, so column 32 of 128 becomes 0.25.
  float iw = 1.0f / t.width(), ih = 1.0f / t.height();
  sdl::Mesh& m = impl_->mesh;
  int a = m.vertex({dstPx.x, dstPx.y}, tint, {x0 * iw, y0 * ih});
  int b = m.vertex({dstPx.x + dstPx.w, dstPx.y}, tint, {x1 * iw, y0 * ih});
  int c = m.vertex({dstPx.x + dstPx.w, dstPx.y + dstPx.h}, tint, {x1 * iw, y1 * ih});
  int d = m.vertex({dstPx.x, dstPx.y + dstPx.h}, tint, {x0 * iw, y1 * ih});
  m.quad(a, b, c, d);
  impl_->flush();
}

void Renderer::fillScreenTriangles(const std::vector<Vec2>& pts, Color c) {
  if (!impl_->canDraw() || impl_->clipEmpty) return;
  impl_->useTexture(nullptr);
  // One or two points left over at the end are ignored; 7 points give two triangles.
  for (std::size_t i = 0; i + 2 < pts.size(); i += 3)
    impl_->mesh.tri(impl_->mesh.vertex(pts[i], c), impl_->mesh.vertex(pts[i + 1], c),
                    impl_->mesh.vertex(pts[i + 2], c));
  impl_->flush();
}

void Renderer::drawScreenLine(Vec2 a, Vec2 b, float widthPx, Color c, bool round) {
  if (!impl_->canDraw() || impl_->clipEmpty) return;
  impl_->useTexture(nullptr);
  sdl::strokePolyline(impl_->mesh, {a, b}, {widthPx, widthPx}, {c, c}, round ? 16 : 0);
  impl_->flush();
}

// Each stack entry is already cut by the ones below it, so popping only has to restore the new
// top. Inside a clip from x 0 to 100, pushing 80 to 150 stores 80 to 100.
void Renderer::pushScreenClip(Rect px) {
  if (!impl_->canDraw()) return;
  impl_->flush();
  SDL_Rect rc = pixelRect(px);
  if (!impl_->clips.empty()) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&impl_->clips.back(), &rc, &out)) out = {0, 0, 0, 0};
    rc = out;
  }
  impl_->clips.push_back(rc);
  // An empty clip is not passed to SDL; the drawing calls test this flag and return early.
  impl_->clipEmpty = rc.w <= 0 || rc.h <= 0;
  if (!impl_->clipEmpty) SDL_RenderSetClipRect(impl_->r, &rc);
}

void Renderer::popScreenClip() {
  if (!impl_->canDraw() || impl_->clips.empty()) return;
  impl_->flush();
  impl_->clips.pop_back();
  if (impl_->clips.empty()) {
    impl_->clipEmpty = false;
    SDL_RenderSetClipRect(impl_->r, nullptr);
  } else {
    const SDL_Rect& rc = impl_->clips.back();
    // Worked out again for the outer clip, so drawing resumes after an empty inner clip is popped.
    impl_->clipEmpty = rc.w <= 0 || rc.h <= 0;
    if (!impl_->clipEmpty) SDL_RenderSetClipRect(impl_->r, &rc);
  }
}

int Renderer::addScreenLayer(int order, std::function<void(Renderer&)> draw) {
  auto l = std::make_shared<Impl::Layer>();
  l->id = impl_->nextLayerId++;
  l->order = order;
  l->draw = std::move(draw);
  // A layer added while layers are drawing first shows in the next frame, as drawLayers() walks a
  // copy.
  impl_->layers.push_back(l);
  return l->id;
}

void Renderer::removeScreenLayer(int id) {
  auto& v = impl_->layers;
  for (auto it = v.begin(); it != v.end(); ++it)
    if ((*it)->id == id) {
      (*it)->removed = true;
      // This drops only the list's own share; the copy in drawLayers() keeps the callback alive,
      // so a layer may remove itself while drawing.
      v.erase(it);
      return;
    }
}

Texture Renderer::capture() {
  Impl& m = *impl_;
  if (!m.hasFrame || !m.r) return {};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(m.w) * m.h * 4);
  // SDL reads from the current target, so the frame texture is selected for the read and unset
  // again afterwards.
  if (m.target) SDL_SetRenderTarget(m.r, m.target);
  int rc = SDL_RenderReadPixels(m.r, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), m.w * 4);
  if (m.target) SDL_SetRenderTarget(m.r, nullptr);
  if (rc != 0) {
    log::warn(std::string("Renderer: the frame could not be read: ") + SDL_GetError());
    return {};
  }
  return Texture::fromPixels(m.w, m.h, std::move(px));
}

bool Renderer::saveScreenshot(const std::filesystem::path& png) {
  Texture t = capture();
  if (!t.valid()) {
    log::warn("Screenshot could not be taken");
    return false;
  }
  return t.savePng(png);
}

void Renderer::renderNow() { impl_->renderFrame(false); }

RenderStats Renderer::stats() const { return impl_->stats; }

void Renderer::setComposeStill(bool on) { impl_->composeStill = on; }

std::size_t Renderer::componentCount() const { return impl_->comps.size(); }

void Renderer::render(Engine&) { impl_->renderFrame(true); }

// Registrations survive, so components and cameras can still unregister later.
void Renderer::shutdown(Engine&) { impl_->release(); }

// ---------------------------------------------------------------------------------------------
// Registration

void Renderer::registerComponent(RenderComponent* c) {
  c->owner_ = this;
  c->seq_ = impl_->nextSeq++;
  impl_->comps.push_back(c);
}

// Removes by moving the last entry into the gap: A, B, C, D without B becomes A, D, C. Position
// therefore says nothing about age; seq_ keeps the order of registration.
void Renderer::unregisterComponent(RenderComponent* c) {
  auto& v = impl_->comps;
  auto it = std::find(v.begin(), v.end(), c);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
  c->owner_ = nullptr;
}

void Renderer::registerCamera(Camera* c) {
  c->owner_ = this;
  impl_->cameras.push_back(c);
}

void Renderer::unregisterCamera(Camera* c) {
  auto& v = impl_->cameras;
  // Unlike the components, cameras keep their order, which Camera::all() promises to its callers.
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  c->owner_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Visibility

void Renderer::afterRender(Engine& engine) {
  // Works in two passes. The first marks each active entity that has a renderer (touched) and
  // whether a view meets its bounds (now); the second compares that with the frame before (seen),
  // collects those that left and resets the marks.
  Impl& m = *impl_;
  m.prepareOnce();
  std::vector<Bounds> views;
  for (Camera* c : m.cameras)
    if (c->isActiveAndEnabled()) views.push_back(c->viewBounds());

  for (RenderComponent* rc : m.comps) {
    if (!rc->alive()) continue;
    Entity& e = rc->entity();
    if (!e.alive() || !e.activeInHierarchy()) continue;
    auto [it, fresh] = m.vis.try_emplace(&e);
    Impl::Visibility& v = it->second;
    // The key is a bare address. A new entity at the address of a destroyed one finds an empty ref
    // and starts as never seen.
    if (fresh || !v.ref) {
      v = {};
      v.ref = Ref<Entity>(&e);
      v.seq = rc->creationIndex();
    }
    v.seq = std::min(v.seq, rc->creationIndex());
    // Set before the enabled check, so an entity whose renderers are all disabled stays on record
    // and can still report.
    v.touched = true;
    if (v.now || !rc->enabled()) continue;
    Bounds b;
    if (!rc->worldBounds(b)) continue;
    for (const Bounds& view : views)
      if (b.intersects(view)) {
        v.now = true;
        break;
      }
  }

  std::vector<std::pair<std::uint64_t, Ref<Entity>>> left;
  for (auto it = m.vis.begin(); it != m.vis.end();) {
    Impl::Visibility& v = it->second;
    Entity* e = v.ref.get();
    if (!e || e != it->first) {
      it = m.vis.erase(it);
      continue;
    }
    if (!e->activeInHierarchy()) {
      // Hidden entities count as unseen and report nothing.
      it = m.vis.erase(it);
      continue;
    }
    // Tested before untouched entries are erased, so losing the last renderer also reports. An
    // entity seen in frame 1 and outside in frames 2 and 3 reports in frame 2 only, because seen
    // is then false.
    if (v.seen && !v.now) left.emplace_back(v.seq, v.ref);
    if (!v.touched) {
      it = m.vis.erase(it);  // no renderer left
      continue;
    }
    v.seen = v.now;
    v.now = false;
    v.touched = false;
    ++it;
  }
  // The map is keyed by address, so sorting by the lowest creation index gives the callbacks a
  // stable order.
  std::sort(left.begin(), left.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Callbacks run only after both passes, so they may change entities and components freely; an
  // entity destroyed by an earlier callback is skipped through its ref.
  for (auto& [seq, ref] : left)
    if (Entity* e = ref.get()) engine.forEachComponent(e, [](Component& c) { c.onLeftView(); });
}

// ---------------------------------------------------------------------------------------------

Renderer& renderer() {
  Engine& e = engine();
  if (auto* r = e.subsystem<Renderer>()) return *r;
  Window* w = e.subsystem<Window>();
  // The size comes from the window's settings, or the constructor's defaults when there is no
  // window and drawing stays offscreen.
  Renderer* r = e.addSubsystem(w ? std::make_unique<Renderer>(w->def().width, w->def().height)
                                 : std::make_unique<Renderer>());
  if (w) r->useWindow(*w);
  return *r;
}

}  // namespace brim
