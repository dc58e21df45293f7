// The world pass: every visible renderer component, sorted, turned into triangles through the main
// camera and drawn in batches that share a texture.
#include <algorithm>
#include <cmath>

#include "platform/backend/render_impl.h"

namespace brim {

namespace {

Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// World to screen pixels for one camera.
struct Projection {
  Vec2 centre;
  float ppu;  // pixels per world unit
  Vec2 half;  // half the screen size in pixels
  Vec2 operator()(Vec2 w) const { return {half.x + (w.x - centre.x) * ppu, half.y - (w.y - centre.y) * ppu}; }
};

}  // namespace

std::vector<Camera*> Camera::all() {
  std::vector<Camera*> out;
  if (!Engine::exists()) return out;
  Renderer& r = renderer();
  for (Camera* c : r.impl_->cameras)
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

void Renderer::Impl::prepareOnce() {
  std::uint64_t f = clocks().frameCount;
  if (prepared && preparedFrame == f) return;
  prepared = true;
  preparedFrame = f;
  float dt = deltaTime();
  auto list = comps;
  for (RenderComponent* c : list)
    if (c->alive() && c->isActiveAndEnabled()) c->prepare(dt);
}

namespace {

// A sprite's quad as drawn: corners bottom left, bottom right, top right, top left.
void spriteQuad(const SpriteRenderer& s, const Projection& proj, sdl::Vertex out[4]) {
  Vec2 wc[4];
  s.worldCorners(wc);
  // Texture rows run top to bottom; the quad's corners run bottom left, bottom right, top right, top left.
  float u0 = s.flipX ? 1.f : 0.f, u1 = 1.f - u0;
  float v0 = s.flipY ? 0.f : 1.f, v1 = 1.f - v0;
  const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    Vec2 p = proj(wc[i]);
    out[i] = {p.x, p.y, 0, 0, 0, 0, uv[i].x, uv[i].y};
    sdl::toBytes(s.color, out[i].r, out[i].g, out[i].b, out[i].a);
  }
}

bool sameVertex(const sdl::Vertex& a, const sdl::Vertex& b) {
  return a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.u == b.u &&
         a.v == b.v;
}

}  // namespace

bool Renderer::Impl::StillPiece::operator==(const StillPiece& o) const {
  if (comp != o.comp || seq != o.seq || texture != o.texture) return false;
  for (int i = 0; i < 4; ++i)
    if (!sameVertex(v[i], o.v[i])) return false;
  return true;
}

void Renderer::Impl::dropStill() {
  if (stillTex) SDL_DestroyTexture(stillTex);
  stillTex = nullptr;
  stillKey.clear();
  lastLeading.clear();
}

void Renderer::Impl::drawStill(const std::vector<StillPiece>& pieces, const std::vector<RenderComponent*>& comps) {
  const sdl::Vertex& bg = pieces.front().v[0];
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderClear(r);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    auto* s = static_cast<SpriteRenderer*>(comps[i - 1]);
    useTexture(upload(s->texture));
    int first = static_cast<int>(mesh.verts.size());
    for (const sdl::Vertex& v : pieces[i].v) mesh.verts.push_back(v);
    mesh.quad(first, first + 1, first + 2, first + 3);
  }
  flush();
}

void Renderer::Impl::drawWorld() {
  Camera* cam = Camera::main();
  Color bg = cam ? cam->background : Color{0, 0, 0, 1};
  SDL_RenderSetClipRect(r, nullptr);
  clips.clear();
  clipEmpty = false;
  StillPiece clear;
  sdl::toBytes(bg, clear.v[0].r, clear.v[0].g, clear.v[0].b, clear.v[0].a);
  if (!cam) {
    SDL_SetRenderDrawColor(r, clear.v[0].r, clear.v[0].g, clear.v[0].b, clear.v[0].a);
    SDL_RenderClear(r);
    return;
  }

  Bounds view = cam->viewBounds();
  Projection proj{cam->entity().position().xy(), 1.0f / cam->unitsPerPixel(), {w * 0.5f, h * 0.5f}};

  std::vector<RenderComponent*> list;
  list.reserve(comps.size());
  for (RenderComponent* c : comps) {
    Bounds b;
    if (c->alive() && c->isActiveAndEnabled() && c->worldBounds(b) && b.intersects(view)) list.push_back(c);
  }
  std::sort(list.begin(), list.end(), [](RenderComponent* a, RenderComponent* b) {
    int oa = a->order(), ob = b->order();
    return oa != ob ? oa < ob : a->creationIndex() < b->creationIndex();
  });
  stats.drawables = static_cast<int>(list.size());

  // The still back: the leading sprites that look as they did in the last frame. Pieces are kept
  // with the clear colour first, so a new background colour also makes the back anew.
  std::size_t still = 0;  // leading components drawn from the still back this frame
  if (composeStill) {
    std::vector<StillPiece> leading{clear};
    for (RenderComponent* c : list) {
      auto* s = dynamic_cast<SpriteRenderer*>(c);
      if (!s) break;
      StillPiece p{c, c->creationIndex(), s->texture.id(), {}};
      spriteQuad(*s, proj, p.v);
      leading.push_back(p);
    }
    // How many of them (clear colour included) are unchanged since the last frame.
    std::size_t same = 0;
    while (same < leading.size() && same < lastLeading.size() && leading[same] == lastLeading[same]) ++same;
    // Only a back of at least one sprite is worth a picture of its own.
    if (same >= 2) {
      std::vector<StillPiece> key(leading.begin(), leading.begin() + static_cast<std::ptrdiff_t>(same));
      if (key != stillKey || !stillTex) {
        if (!stillTex) stillTex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (stillTex && SDL_SetRenderTarget(r, stillTex) == 0) {
          int triangles = stats.triangles;
          drawStill(key, list);
          stats.triangles = triangles;
          stillKey = std::move(key);
          ++stats.compositions;
        } else {
          dropStill();
        }
        SDL_SetRenderTarget(r, target);
      }
      if (stillTex && !stillKey.empty()) {
        SDL_SetTextureBlendMode(stillTex, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, stillTex, nullptr, nullptr);
        still = stillKey.size() - 1;
      }
    }
    lastLeading = std::move(leading);
  }
  stats.composed = static_cast<int>(still);
  if (still == 0) {
    SDL_SetRenderDrawColor(r, clear.v[0].r, clear.v[0].g, clear.v[0].b, clear.v[0].a);
    SDL_RenderClear(r);
  }

  std::vector<Vec2> pts;
  std::vector<float> widths;
  std::vector<Color> cols;
  for (std::size_t k = still; k < list.size(); ++k) {
    RenderComponent* c = list[k];
    if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
      useTexture(upload(s->texture));
      int first = static_cast<int>(mesh.verts.size());
      sdl::Vertex q[4];
      spriteQuad(*s, proj, q);
      for (const sdl::Vertex& v : q) mesh.verts.push_back(v);
      mesh.quad(first, first + 1, first + 2, first + 3);
    } else if (auto* l = dynamic_cast<LineRenderer*>(c)) {
      int n = l->pointCount();
      if (n < 2) continue;
      useTexture(nullptr);
      pts.clear();
      widths.clear();
      cols.clear();
      std::vector<float> along(static_cast<std::size_t>(n), 0.f);
      Vec2 prev = l->worldPoint(0);
      for (int i = 0; i < n; ++i) {
        Vec2 p = l->worldPoint(i);
        if (i > 0) along[i] = along[i - 1] + distance(prev, p);
        prev = p;
        pts.push_back(proj(p));
      }
      float total = along.back();
      for (int i = 0; i < n; ++i) {
        float t = total > 0 ? along[i] / total : static_cast<float>(i) / (n - 1);
        widths.push_back(lerp(l->startWidth, l->endWidth, t) * proj.ppu);
        cols.push_back(lerp(l->startColor, l->endColor, t));
      }
      sdl::strokePolyline(mesh, pts, widths, cols, l->capVertices);
    } else if (auto* t = dynamic_cast<TrailRenderer*>(c)) {
      std::vector<Vec2> wp = t->worldPoints();
      std::vector<float> ages = t->pointAges();
      if (wp.size() < 2) continue;
      useTexture(nullptr);
      pts.clear();
      widths.clear();
      cols.clear();
      for (std::size_t i = 0; i < wp.size(); ++i) {
        float a = ages[i];
        pts.push_back(proj(wp[i]));
        widths.push_back(lerp(t->startWidth, t->endWidth, a) * proj.ppu);
        cols.push_back(lerp(t->startColor, t->endColor, a));
      }
      sdl::strokePolyline(mesh, pts, widths, cols, 0);  // thin ribbons: bevel joins, flat ends
    } else if (auto* pe = dynamic_cast<ParticleEffect*>(c)) {
      SDL_Texture* tex = upload(pe->texture);
      useTexture(tex);
      for (const ParticleEffect::Particle& p : pe->particles()) {
        float f = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float half = 0.5f * lerp(pe->startSize, pe->endSize, f) * proj.ppu;
        Color col = p.color;
        if (pe->fadeOut) col.a *= 1.0f - f;
        Vec2 ctr = proj(p.pos);
        float a = -p.angle * kDegToRad;  // screen y runs down: turn the other way
        Vec2 ax{std::cos(a) * half, std::sin(a) * half}, ay{-ax.y, ax.x};
        int i0 = mesh.vertex(ctr - ax - ay, col, {0, 0});
        int i1 = mesh.vertex(ctr + ax - ay, col, {1, 0});
        int i2 = mesh.vertex(ctr + ax + ay, col, {1, 1});
        int i3 = mesh.vertex(ctr - ax + ay, col, {0, 1});
        mesh.quad(i0, i1, i2, i3);
      }
    }
  }
  flush();
}

}  // namespace brim
