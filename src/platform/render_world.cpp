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

void Renderer::Impl::drawWorld() {
  Camera* cam = Camera::main();
  Color bg = cam ? cam->background : Color{0, 0, 0, 1};
  std::uint8_t br, bgc, bb, ba;
  sdl::toBytes(bg, br, bgc, bb, ba);
  SDL_RenderSetClipRect(r, nullptr);
  clips.clear();
  clipEmpty = false;
  SDL_SetRenderDrawColor(r, br, bgc, bb, ba);
  SDL_RenderClear(r);
  if (!cam) return;

  Bounds view = cam->viewBounds();
  Projection proj{cam->entity().position().xy(), 1.0f / cam->unitsPerPixel(), {w * 0.5f, h * 0.5f}};

  std::vector<RenderComponent*> list;
  list.reserve(comps.size());
  for (RenderComponent* c : comps)
    if (c->alive() && c->isActiveAndEnabled()) list.push_back(c);
  std::sort(list.begin(), list.end(), [](RenderComponent* a, RenderComponent* b) {
    int oa = a->order(), ob = b->order();
    return oa != ob ? oa < ob : a->creationIndex() < b->creationIndex();
  });

  std::vector<Vec2> pts;
  std::vector<float> widths;
  std::vector<Color> cols;
  for (RenderComponent* c : list) {
    Bounds b;
    if (!c->worldBounds(b) || !b.intersects(view)) continue;
    ++stats.drawables;

    if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
      SDL_Texture* tex = upload(s->texture);
      useTexture(tex);
      Vec2 wc[4];
      s->worldCorners(wc);
      // Texture rows run top to bottom; the quad's corners run bottom left, bottom right, top right, top left.
      float u0 = s->flipX ? 1.f : 0.f, u1 = 1.f - u0;
      float v0 = s->flipY ? 0.f : 1.f, v1 = 1.f - v0;
      int i0 = mesh.vertex(proj(wc[0]), s->color, {u0, v0});
      int i1 = mesh.vertex(proj(wc[1]), s->color, {u1, v0});
      int i2 = mesh.vertex(proj(wc[2]), s->color, {u1, v1});
      int i3 = mesh.vertex(proj(wc[3]), s->color, {u0, v1});
      mesh.quad(i0, i1, i2, i3);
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
