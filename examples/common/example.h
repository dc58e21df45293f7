// What every example shares: the platform's facilities set up, one scene, and either a window (with
// a display) or a fixed headless run that ends with a screenshot.
//
//   example_NAME [--headless] [--seconds S] [--screenshot FILE]
//
// Headless (no display, --headless or --screenshot) it plays the example's script, runs S seconds
// of frames (the example's own default) and saves the last frame to FILE (NAME.png by default).
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/loop.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace brim::examples {

/// One example program.
struct ExampleDef {
  const char* name = "";                ///< the scene's name and the default screenshot's stem
  SceneBuilder build{};                 ///< builds the scene
  float seconds = 4;                    ///< length of a headless run
  std::function<void(Runner&)> script{};  ///< headless only: what a player would do, run first
  std::function<int(Engine&)> report{};   ///< headless only: prints a line, returns the exit status
};

/// The scene's camera ("Main Camera", tagged "MainCamera"): 10 units tall, centred at height `y`.
inline Entity* addCamera(Engine& e, Color background, float y = 0) {
  Entity* cam = e.create("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition({0, y, -10});
  cam->add<Camera>(CameraDef{.orthographicSize = 5, .background = background});
  return cam;
}

/// Reads a length of run in seconds (a finite number above 0, at most an hour) into `out`.
inline bool goodSeconds(const std::string& text, float& out) {
  float v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !(v > 0 && v <= 3600)) return false;
  out = v;
  return true;
}

/// Runs the example; returns the exit status (2 with the usage line for an unknown flag or a bad
/// number).
inline int runExample(int argc, char** argv, ExampleDef def) {
  const char* name = def.name;
  float seconds = def.seconds;
  std::string shot;
  bool headless = !displayAvailable();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--seconds" && i + 1 < argc && goodSeconds(argv[i + 1], seconds)) {
      ++i;
    } else if (a == "--screenshot" && i + 1 < argc) {
      shot = argv[++i];
      headless = true;
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--seconds S] [--screenshot FILE]\n", argv[0]);
      return 2;
    }
  }
  Engine engine;
  installDisplay(engine, WindowDef{.title = std::string("Brimlet example: ") + name, .headless = headless});
  engine.addSubsystem(std::make_unique<Ui>());
  engine.addSubsystem(std::make_unique<Physics>());
  engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mute = headless}));
  engine.registerScene(name, 0, std::move(def.build));
  if (!headless) {
    engine.loadScene(0);
    WindowClock clock(60);
    runLoop(engine, clock);
    return 0;
  }
  Runner run(engine, 1.0f / 60);
  run.start(0);
  if (def.script) def.script(run);
  run.seconds(seconds);
  if (shot.empty()) shot = std::string(name) + ".png";
  renderer().renderNow();
  if (!renderer().saveScreenshot(shot)) {
    std::fprintf(stderr, "%s: could not save %s\n", name, shot.c_str());
    return 1;
  }
  std::printf("%s: %.1f s headless; screenshot %s\n", name, seconds, shot.c_str());
  return def.report ? def.report(engine) : 0;
}

}  // namespace brim::examples
