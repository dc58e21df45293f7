// The engine: owns the entities, runs the frame loop, loads scenes, instantiates templates and keeps
// the delayed calls and tasks.
//
// One frame, always on the main thread:
//   1. subsystems poll their events (window, input, HTTP); the main-thread queue is drained;
//   2. start steps of components that have not started;
//      fixed steps: while the accumulator holds 0.02 s of scaled game time (at most `maxFixedSteps`
//      a frame): every component's physics step, then the subsystems' step (Box2D), whose contact
//      and sensor reports are delivered after it;
//   3. every component's frame step;
//   4. delayed calls and tasks whose wait is over;
//   5. rendering (none headless), then visibility reports;
//   6. end-of-frame tasks; deferred destruction; a pending scene load replaces the scene last.
// Headless runs feed the loop a fixed frame length, so a run with the same inputs and seed repeats
// exactly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace brim {

/// How a scene was loaded (the game only replaces scenes).
enum class LoadMode { Single };

/// A scene as the game addresses it.
struct SceneInfo {
  std::string name;     ///< the scene's name ("MainMenu")
  int buildIndex = -1;  ///< its build index (-1 before any scene is loaded)
};

/// Builds a scene's entities into the engine.
using SceneBuilder = std::function<void(Engine&)>;
/// Builds a template's entity tree and returns its root.
using TemplateBuilder = std::function<Entity*(Engine&)>;

/// A facility that hooks into the frame (physics, rendering, input, HTTP ...).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  /// Step 1: read events.
  virtual void pollEvents(Engine&) {}
  /// Step 2: one physics step of `dt` game seconds, after the components' physics steps.
  virtual void fixedStep(Engine&, float dt) { (void)dt; }
  /// Step 5: draw the frame (skipped headless when the subsystem says so).
  virtual void render(Engine&) {}
  /// Step 5, after rendering: visibility reports.
  virtual void afterRender(Engine&) {}
  /// Before the engine shuts down (entities are gone by then).
  virtual void shutdown(Engine&) {}
};

/// The running game: one per process.
class Engine {
 public:
  /// An empty engine; it becomes the current one unless another exists (that one stays, with a log line).
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The current engine; only valid while one exists.
  static Engine& current();
  /// Whether an engine exists.
  static bool exists();

  // Subsystems.
  /// Adds a subsystem; hooks run in the order subsystems were added.
  template <class T>
  T* addSubsystem(std::unique_ptr<T> s) {
    T* raw = s.get();
    subsystemIndex_[std::type_index(typeid(T))] = raw;
    subsystems_.push_back(std::move(s));
    return raw;
  }
  /// The subsystem of type T, or nullptr.
  template <class T>
  T* subsystem() const {
    auto it = subsystemIndex_.find(std::type_index(typeid(T)));
    return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Entities.
  /// Creates an empty active entity at the root (or under `parent`, at the parent's origin).
  Entity* create(std::string name, Entity* parent = nullptr);
  /// Destroys an entity and its children at the end of the frame (after `delay` game seconds).
  void destroy(Entity* e, float delay = 0);
  /// Destroys one component at the end of the frame.
  void destroy(Component* c);
  /// Keeps a root entity (and its children) alive across scene loads.
  void keepAcrossScenes(Entity* e);
  /// The first active entity with this name.
  Entity* find(std::string_view name) const;
  /// The first entity with this name, active or not.
  Entity* findIncludingInactive(std::string_view name) const;
  /// Every active entity with this tag, in creation order.
  std::vector<Entity*> findAllWithTag(std::string_view tag) const;
  /// The first active entity with this tag.
  Entity* findWithTag(std::string_view tag) const;
  /// The first live component of type T on an active entity.
  template <class T>
  T* findComponent() const {
    for (auto& e : entities_)
      if (e->alive() && e->activeInHierarchy())
        if (auto* t = e->get<T>()) return t;
    return nullptr;
  }
  /// Every live component of type T on active entities.
  template <class T>
  std::vector<T*> findComponents() const {
    std::vector<T*> out;
    for (auto& e : entities_)
      if (e->alive() && e->activeInHierarchy())
        for (T* t : e->getAll<T>()) out.push_back(t);
    return out;
  }
  /// Root entities of the current scene and the persistent ones.
  std::vector<Entity*> roots() const;
  /// Number of live entities.
  std::size_t entityCount() const;

  // Templates and resources.
  /// Registers a template (prefab) under a name; a later registration replaces it.
  void registerTemplate(std::string name, TemplateBuilder build);
  /// Whether a template with this name exists.
  bool hasTemplate(std::string_view name) const;
  /// Builds the template; creation steps run once the whole tree exists. nullptr when unknown.
  Entity* instantiate(std::string_view name);
  /// Builds the template and places its root at a world position.
  Entity* instantiate(std::string_view name, Vec3 position);
  /// Groups creations: awake/onEnable of everything added inside run when the outermost group ends.
  void beginBuild();
  /// Ends a group started by beginBuild.
  void endBuild();

  // Scenes.
  /// Registers a scene under a name and a build index.
  void registerScene(std::string name, int buildIndex, SceneBuilder build);
  /// Requests a scene by name; it replaces the current one at the end of the frame.
  bool loadScene(std::string_view name);
  /// Requests a scene by build index.
  bool loadScene(int buildIndex);
  /// The scene in play.
  const SceneInfo& activeScene() const { return active_; }
  /// Applies a pending scene load now (before the first frame, so a run starts in its scene).
  void loadPendingSceneNow() { applySceneLoad(); }
  /// Whether a scene load is pending for the end of the frame.
  bool sceneLoadPending() const { return pendingScene_.has_value(); }
  /// Called after every scene load with the new scene (after its creation steps); the owner, when
  /// given, removes the subscription when destroyed.
  void onSceneLoaded(Object* owner, std::function<void(const SceneInfo&, LoadMode)> fn);

  // The loop.
  /// Runs one frame that lasted `realSeconds`.
  void frame(float realSeconds);
  /// Asks the game loop to end after this frame.
  void quit() { quit_ = true; }
  /// Whether quit was asked.
  bool quitRequested() const { return quit_; }
  /// The clocks.
  Clocks& clocks() { return clocks_; }
  /// At most this many physics steps run in one frame (a slow frame cannot spiral).
  int maxFixedSteps = 8;
  /// Whether the subsystems draw (false in headless runs that take no pictures).
  bool renderingEnabled = true;

  /// Hands work to the main thread; safe from any thread. Runs in step 1 of the next frame.
  void post(std::function<void()> fn);

  // Used by components.
  /// Calls `fn` after `seconds` of game time unless cancelled; Component::invoke calls this.
  void invoke(Component* owner, std::string_view name, float seconds, std::function<void()> fn);
  /// Cancels the owner's delayed calls of this name.
  void cancelInvoke(const Component* owner, std::string_view name);
  /// Cancels every delayed call of the owner.
  void cancelAllInvokes(const Component* owner);
  /// Whether the owner has a delayed call of this name still to run.
  bool isInvoking(const Component* owner, std::string_view name) const;
  /// Starts a task owned by `owner` (runs it up to its first wait); Component::startTask calls this.
  TaskHandle startTask(Component* owner, Task task, std::string_view name);
  /// Stops the owner's running tasks of this name.
  void stopTask(const Component* owner, std::string_view name);
  /// Stops every running task of the owner.
  void stopAllTasks(const Component* owner);
  /// Starts a sub-task awaited by a running task (same owner); used by the task machinery.
  std::shared_ptr<detail::TaskState> startSubTask(Component* owner, Task task);

  /// Delivers a report to every live component of an entity (used by subsystems).
  void forEachComponent(Entity* e, const std::function<void(Component&)>& fn);

 private:
  friend class Entity;
  friend class Component;

  struct Invoke {
    Component* owner;
    std::weak_ptr<Object> ownerRef;
    std::string name;
    double due;
    unsigned long long seq;
    std::function<void()> fn;
    bool cancelled = false;
  };
  struct RunningTask {
    Component* owner;
    std::weak_ptr<Object> ownerRef;
    std::string name;
    Task::Handle h;
    bool stopped = false;
  };
  struct Subscription {
    std::weak_ptr<Object> owner;
    bool owned;
    std::function<void(const SceneInfo&, LoadMode)> fn;
  };
  struct SceneEntry {
    SceneInfo info;
    SceneBuilder build;
  };

  void componentAdded(Component* c, bool wantsUpdate, bool wantsFixed);
  void awaken(Component* c);
  void enableChanged(Component* c);
  void entityActiveChanged(Entity* e);
  void markDying(Entity* e);
  void finishDestroy(Entity* e);
  void destroyNow(Component* c);
  void runStarts();
  void runFixedStep();
  void runUpdates();
  void runInvokes();
  std::shared_ptr<detail::TaskState> launchTask(Component* owner, Task::Handle h, std::string_view name);
  void resumeTasks(bool endOfFrame);
  bool resumeOne(RunningTask& t);
  void flushDestroyed();
  void applySceneLoad();
  void compactLists();
  void drainPosted();

  static Engine* current_;

  std::vector<std::shared_ptr<Entity>> entities_;
  std::vector<Component*> pendingAwake_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> updatables_;
  std::vector<Component*> fixedUpdatables_;
  std::vector<Entity*> dyingEntities_;
  std::vector<Component*> dyingComponents_;
  bool listsDirty_ = false;
  int buildDepth_ = 0;

  std::vector<Invoke> invokes_;
  unsigned long long invokeSeq_ = 0;
  std::vector<RunningTask> tasks_;

  std::map<std::string, TemplateBuilder, std::less<>> templates_;
  std::vector<SceneEntry> scenes_;
  SceneInfo active_;
  std::optional<SceneEntry> pendingScene_;
  std::vector<Subscription> sceneSubs_;

  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::map<std::type_index, Subsystem*> subsystemIndex_;

  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;

  Clocks clocks_;
  double accumulator_ = 0;
  bool quit_ = false;
};

/// The current engine.
inline Engine& engine() { return Engine::current(); }

}  // namespace brim
