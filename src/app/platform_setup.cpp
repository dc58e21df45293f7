#include "app/platform_setup.h"

#include <memory>

#include "platform/audio.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace brim::app {
namespace {

// Drives the HTTP client once per frame, in the event step, so a finished request resumes its task
// in the same frame.
class HttpPump final : public Subsystem {
 public:
  void pollEvents(Engine&) override { HttpClient::shared().poll(); }
};

}  // namespace

void installPlatform(Engine& engine, const PlatformDef& def) {
  installDisplay(engine, def.window);  // window, input, renderer
  if (!engine.subsystem<Ui>()) engine.addSubsystem(std::make_unique<Ui>());
  if (!engine.subsystem<Physics>()) engine.addSubsystem(std::make_unique<Physics>());
  if (!engine.subsystem<HttpPump>()) engine.addSubsystem(std::make_unique<HttpPump>());
  if (!engine.subsystem<Audio>()) {
    AudioDef audioDef;
    audioDef.mute = !def.audio;
    engine.addSubsystem(std::make_unique<Audio>(audioDef));
  }
  engine.renderingEnabled = def.render;
}

}  // namespace brim::app
