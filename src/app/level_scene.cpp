#include "app/level_scene.h"

#include <string>

#include "app/art.h"
#include "app/escape_wiring.h"
#include "app/level_screen_ui.h"
#include "app/level_templates.h"
#include "app/share_rate_ui.h"
#include "app/sounds.h"
#include "level_data/data_handler.h"
#include "level_data/level_builder.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "play/game_manager.h"
#include "play/motion.h"
#include "play/water.h"
#include "progress/level_blocks.h"

namespace brim {

namespace {

const Color kInk{0.16f, 0.17f, 0.22f, 1};
const Color kTitleBlue{0.18f, 0.42f, 0.78f, 1};

// A UI entity with its rect.
Entity* uiEntity(Engine& e, const char* name, Entity* parent, RectTransformDef rect) {
  Entity* x = e.create(name, parent);
  x->add<RectTransform>(rect);
  return x;
}

Label* addLabel(Engine& e, Entity* parent, const char* name, RectTransformDef rect, LabelDef def) {
  Entity* x = uiEntity(e, name, parent, rect);
  return x->add<Label>(std::move(def));
}

// A button: a coloured face and a caption; its command is wired by the level screen's commands.
Entity* addButton(Engine& e, Entity* parent, const char* name, Vec2 anchor, Vec2 offset, Vec2 size,
                  Color fill, const std::string& caption, float fontSize, RectTransformDef captionRect = fillParent()) {
  Entity* b = uiEntity(e, name, parent, anchoredRect(anchor, offset, size));
  b->add<Image>(ImageDef{.texture = art::button(fill, static_cast<int>(size.x / 2), static_cast<int>(size.y / 2)),
                         .raycastTarget = true});
  b->add<Button>();
  addLabel(e, b, "Text", captionRect,
           LabelDef{.text = caption, .fontSize = fontSize, .color = {1, 1, 1, 1}, .bold = true,
                    .shadowOffset = {0, 3}, .shadowColor = {0, 0, 0, 0.25f}});
  return b;
}

Image* addPicture(Engine& e, Entity* parent, const char* name, RectTransformDef rect, Texture t,
                  Color tint = {1, 1, 1, 1}) {
  Entity* x = uiEntity(e, name, parent, rect);
  return x->add<Image>(ImageDef{.texture = std::move(t), .color = tint, .preserveAspect = true});
}

struct Hud {
  Slider* ink = nullptr;
  Label* percent = nullptr;
  Image* stars[3] = {};
  Entity* restartCue = nullptr;
};

// The ink bar runs across the top; the stars sit on it where they go out.
// The ink bar leaves the top row's right end to the share button.
constexpr float kBarY = 78, kBarX = -5, kBarWidth = 380, kBarHeight = 46;

Hud buildHud(Engine& e) {
  Hud hud;
  Entity* canvas = e.create(kLevelCanvasName);
  canvas->add<Canvas>(CanvasDef{.referenceResolution = {1080, 1920}, .sortingOrder = 0});

  // 0: the band behind the top row.
  Entity* top = uiEntity(e, "TopBar", canvas,
                         RectTransformDef{.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0},
                                          .anchoredPosition = {0, 0}, .sizeDelta = {0, 250}});
  top->add<Image>(ImageDef{.color = {1, 1, 1, 0.45f}});

  // 1: the ink left, a bar that empties from the right.
  Entity* bar = uiEntity(e, "PenCapacity", canvas,
                         anchoredRect({0.5f, 0}, {kBarX, kBarY}, {kBarWidth, kBarHeight}));
  bar->add<Image>(ImageDef{.texture = art::pill(static_cast<int>(kBarWidth / 2), static_cast<int>(kBarHeight / 2)),
                           .color = {0.80f, 0.84f, 0.90f, 1}});
  hud.ink = bar->add<Slider>(SliderDef{.minValue = 0, .maxValue = 1, .value = 1, .interactable = false});
  Entity* fill = uiEntity(e, "Fill", bar, fillParent());
  fill->add<Image>(ImageDef{.texture = art::pill(static_cast<int>(kBarWidth / 2), static_cast<int>(kBarHeight / 2)),
                            .color = {0.25f, 0.55f, 0.95f, 1}});
  hud.ink->setFillRect(fill->get<RectTransform>());
  addPicture(e, bar, "InkIcon", anchoredRect({0, 0.5f}, {-48, 0}, {80, 80}), art::pencil());

  // The ink in percent, beside the bar.
  hud.percent = addLabel(e, bar, "PenPercent", anchoredRect({1, 0.5f}, {185, 0}, {170, 64}),
                         LabelDef{.text = "100 %", .fontSize = 44, .color = kInk, .bold = true});

  // 2-4: the stars at 25, 50 and 75 % of the bar.
  const char* starNames[3] = {"Star1", "Star2", "Star3"};
  for (int i = 0; i < 3; ++i) {
    float x = kBarX - kBarWidth / 2 + kBarWidth * 0.25f * static_cast<float>(i + 1);
    hud.stars[i] = addPicture(e, canvas, starNames[i], anchoredRect({0.5f, 0}, {x, kBarY - 4}, {78, 78}), art::star(true));
  }

  // 5: the coins, at the right edge, clear of the longest level title.
  Entity* coins = uiEntity(e, "CoinPanel", canvas, anchoredRect({1, 0}, {-40, 185}, {230, 76}));
  coins->add<Image>(ImageDef{.texture = art::pill(115, 38), .color = {0.12f, 0.2f, 0.35f, 0.28f}});
  addPicture(e, coins, "CoinIcon", anchoredRect({0, 0.5f}, {38, 0}, {64, 64}), art::coin());
  addLabel(e, coins, "CoinCount", fillParent(76, 0, 16, 0),
           LabelDef{.text = "0", .fontSize = 42, .color = {1, 1, 1, 1}, .bold = true, .hAlign = HAlign::Right,
                    .shadowOffset = {0, 2}, .shadowColor = {0, 0, 0, 0.3f}});

  // 6: the level title (its text comes from the level screen's title component).
  addLabel(e, canvas, "LevelText", anchoredRect({0.5f, 0}, {0, 185}, {520, 70}),
           LabelDef{.text = "", .fontSize = 48, .color = kTitleBlue, .bold = true});

  // 7: the hint button with its three badges: hints owned (text first), price in coins, video.
  // The "?" sits a little high, so the price and video badges on the lower edge leave it whole.
  Entity* hint = addButton(e, canvas, "HintButton", {1, 0}, {-100, 330}, {150, 150}, {1.0f, 0.78f, 0.2f, 1}, "?", 72,
                           fillParent(0, 0, 0, 30));
  Entity* hintBadge = uiEntity(e, "HintBadge", hint, anchoredRect({1, 0}, {-14, 14}, {64, 64}));
  hintBadge->add<Image>(ImageDef{.texture = art::button({0.9f, 0.25f, 0.25f, 1}, 32, 32)});
  addLabel(e, hintBadge, "HintCountText", fillParent(),
           LabelDef{.text = "0", .fontSize = 34, .color = {1, 1, 1, 1}, .bold = true});
  Entity* coinBadge = uiEntity(e, "CoinBadge", hint, anchoredRect({0.5f, 1}, {0, 10}, {120, 50}));
  coinBadge->add<Image>(ImageDef{.texture = art::pill(60, 26), .color = {0.12f, 0.2f, 0.35f, 0.85f}});
  addLabel(e, coinBadge, "Price", fillParent(), LabelDef{.text = "100", .fontSize = 32, .color = {1, 0.9f, 0.4f, 1}, .bold = true});
  Entity* videoBadge = uiEntity(e, "VideoBadge", hint, anchoredRect({0.5f, 1}, {0, 10}, {120, 50}));
  videoBadge->add<Image>(ImageDef{.texture = art::pill(60, 26), .color = {0.12f, 0.2f, 0.35f, 0.85f}});
  addLabel(e, videoBadge, "Video", fillParent(), LabelDef{.text = "\u25B6 AD", .fontSize = 30, .color = {1, 1, 1, 1}, .bold = true});
  coinBadge->setActive(false);
  videoBadge->setActive(false);

  // 8 and 9: retry and home (before the panel, so that its dim covers them).
  addButton(e, canvas, "RetryButton", {0, 0}, {215, kBarY}, {116, 116}, {0.30f, 0.62f, 0.95f, 1}, "\u21BB", 64);
  addButton(e, canvas, "HomeButton", {0, 0}, {85, kBarY}, {116, 116}, {0.55f, 0.45f, 0.90f, 1}, "\u2302", 64);

  // 10: the level-complete panel; its children 2 to 4 are the stars earned.
  Entity* panel = uiEntity(e, "LevelComplete", canvas, fillParent());
  panel->add<Image>(ImageDef{.color = {0.05f, 0.10f, 0.20f, 0.55f}, .raycastTarget = true});
  Entity* card = uiEntity(e, "Card", panel, anchoredRect({0.5f, 0.5f}, {0, -40}, {840, 920}));
  card->add<Image>(ImageDef{.texture = art::panel(420, 460)});
  const Vec2 starAt[3] = {{-235, -190}, {0, -235}, {235, -190}};
  const float starSize[3] = {190, 235, 190};
  for (int i = 0; i < 3; ++i) {
    std::string n = "EmptyStar" + std::to_string(i + 1);
    addPicture(e, card, n.c_str(), anchoredRect({0.5f, 0.5f}, {starAt[i].x, starAt[i].y + 40}, {starSize[i], starSize[i]}),
               art::star(false));
  }
  addLabel(e, panel, "Title", anchoredRect({0.5f, 0.5f}, {0, -400}, {780, 110}),
           LabelDef{.text = "LEVEL COMPLETE!", .fontSize = 70, .color = kTitleBlue, .bold = true});
  const char* panelStars[3] = {"StarA", "StarB", "StarC"};
  for (int i = 0; i < 3; ++i) {
    Image* s = addPicture(e, panel, panelStars[i], anchoredRect({0.5f, 0.5f}, starAt[i], {starSize[i], starSize[i]}),
                          art::star(true));
    s->entity().setActive(false);
  }
  addButton(e, panel, "NextButton", {0.5f, 0.5f}, {0, 110}, {470, 140}, {0.30f, 0.78f, 0.36f, 1}, "NEXT \u25B6", 64);
  addButton(e, panel, "RetryButton", {0.5f, 0.5f}, {-125, 300}, {210, 120}, {0.30f, 0.62f, 0.95f, 1}, "\u21BB", 64);
  addButton(e, panel, "HomeButton", {0.5f, 0.5f}, {125, 300}, {210, 120}, {0.55f, 0.45f, 0.90f, 1}, "\u2302", 64);
  panel->setActive(false);

  // 11: the restart cue, a card across the middle that says why the attempt is over.
  Entity* cue = uiEntity(e, "RestartCue", canvas, anchoredRect({0.5f, 0.5f}, {0, -120}, {980, 220}));
  cue->add<Image>(ImageDef{.texture = art::panel(490, 110)});
  addLabel(e, cue, "Why", fillParent(24, 26, 24, 96),
           LabelDef{.text = "", .fontSize = 54, .color = {0.80f, 0.26f, 0.26f, 1}, .bold = true, .wrap = false});
  addLabel(e, cue, "Again", fillParent(24, 130, 24, 26),
           LabelDef{.text = "Try again!", .fontSize = 42, .color = kInk});
  cue->setActive(false);
  hud.restartCue = cue;

  return hud;
}

// The pencil that follows the finger, with its scratching sound and its wobble.
Entity* buildPencil(Engine& e) {
  Entity* p = e.create("Pencil");
  p->add<SpriteRenderer>(SpriteDef{.texture = art::pencil(), .size = {0.9f, 0.9f}, .pivot = {0, 0}, .sortingOrder = 20});
  p->add<AudioSource>(AudioSourceDef{.clip = makePencilSound(), .loop = true, .volume = 0.5f, .playOnAwake = true});
  auto* wobble = p->add<TrignometricRotation>();
  wobble->AngleLimit = {0, 0, 6};
  wobble->RotationFrequency = {0, 0, 18};
  return p;
}

}  // namespace

void buildLevelScene(Engine& engine) {
  if (!engine.hasTemplate(kGlassTemplateName) || !engine.hasTemplate(kParticleTemplate))
    registerLevelTemplates(engine);
  // One group: the builder's creation step runs once everything is wired.
  engine.beginBuild();
  engine.instantiate(kMainCameraName);

  // The back of the view wears the look of the level's block of ten.
  const int level = DataHandler::Data ? DataHandler::Data->currentLevel : 1;
  Entity* back = engine.create("Background");
  back->add<SpriteRenderer>(
      SpriteDef{.texture = art::background(blockOfLevel(level)), .size = {5.8f, 10.2f}, .sortingOrder = -100});

  Entity* glass = engine.instantiate(kGlassTemplateName);
  Entity* tap = engine.instantiate(kTapTemplateName);
  Entity* external = engine.instantiate(kExternalColliderTemplateName);
  Entity* hint = engine.instantiate(kHintTemplateName);
  Entity* animation = engine.instantiate(kAnimationTemplateName);
  Entity* pencil = buildPencil(engine);
  Hud hud = buildHud(engine);
  addLevelScreenButtons(engine, engine.findIncludingInactive(kLevelCanvasName));
  addLevelSceneEscape(engine);

  Entity* gmEntity = engine.create("GameManager");
  auto* gm = gmEntity->add<GameManager>();
  gm->lineColor = kInk;
  gm->Pencil = pencil;
  gm->SurpriseGlass = art::face(art::Face::Surprised);
  gm->HappyGlass = art::face(art::Face::Happy);
  gm->SadGlass = art::face(art::Face::Sad);
  gm->restartCue = hud.restartCue;
  gm->PenCapacity = hud.ink;
  gm->PenPercent = hud.percent;
  gm->Star1 = hud.stars[0];
  gm->Star2 = hud.stars[1];
  gm->Star3 = hud.stars[2];
  gm->segmentMaterial.density = kWater.segmentDensity;
  if (Entity* body = glass ? glass->findChild("GlassParent") : nullptr)
    gm->levelOverCollider = body->findChild(kLevelOverLidName);
  addLevelShareAndRate(engine, engine.findIncludingInactive(kLevelCanvasName), gm);

  Entity* holder = engine.create("LevelBuilder");
  auto* builder = holder->add<LoadLevelInScene>();
  builder->objectTemplates = levelObjectTemplateNames();
  builder->particleSource = tap;
  builder->externalCollider = external;
  builder->glass = glass;
  builder->hint = hint;
  builder->animation = animation;
  engine.endBuild();
}

void registerLevelScene(Engine& engine) {
  engine.registerScene(kLevelSceneName, kLevelSceneBuildIndex, buildLevelScene);
}

}  // namespace brim
