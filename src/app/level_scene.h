// The level scene (build index 2): one generic scene that the level builder fills with the current
// level, the play controller with its pencil and HUD, the glass, the tap and the cameras.
//
// World: the scene camera "Main Camera" (swapped for "Main Camera 2" by the builder), a soft
// background, the glass, the tap and its collider, the hint line, the level 1 tutorial "Animation",
// the pencil, "GameManager" and "LevelBuilder". HUD: the canvas "Canvas" (1080 x 1920 design
// units), whose children, by index, are:
//    0 TopBar                        4 Star3           8 RetryButton
//    1 PenCapacity (PenPercent in it) 5 CoinPanel       9 HomeButton
//    2 Star1                         6 LevelText       10 LevelComplete (inactive; stars at its
//    3 Star2                         7 HintButton         children 2 to 4; its dim covers the rest)
//                                                     11 RestartCue (inactive; why an attempt failed)
// The stars sit on the ink bar at 25, 50 and 75 %, where they go out as the ink runs down. The
// buttons carry no commands here: the level screen's command holder is wired to them by name.
#pragma once

namespace brim {

class Engine;

/// Name of the HUD canvas.
inline constexpr const char* kLevelCanvasName = "Canvas";
/// Build index of the level scene.
inline constexpr int kLevelSceneBuildIndex = 2;
/// Name the level scene is registered under.
inline constexpr const char* kLevelSceneName = "Level";

/// Builds the level scene into the engine (registers the level templates first if needed).
void buildLevelScene(Engine& engine);

/// Registers the level scene at build index 2 under kLevelSceneName.
void registerLevelScene(Engine& engine);

}  // namespace brim
