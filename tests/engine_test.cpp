// The engine headless: lifecycle order, scenes, persistence, delayed calls, tasks, time scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/loop.h"
#include "platform/time.h"

using namespace brim;

namespace {

// Recorders reach the running test's log through this pointer. The EngineTest fixture sets it
// before each test body and clears it afterwards; while it is null, Recorder::note() drops the
// step.
std::vector<std::string>* journal = nullptr;

// Writes each lifecycle step it receives into the journal.
class Recorder : public Component {
 public:
  explicit Recorder(std::string id) : id_(std::move(id)) {}
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override {
    // Only the first update is noted, and likewise the first fixed step, so the expected journals
    // do not depend on how many frames or steps a test runs.
    if (frames_++ == 0) note("update");
  }
  void fixedUpdate() override {
    if (steps_++ == 0) note("fixed");
  }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* step) {
    if (journal) journal->push_back(id_ + ":" + step);
  }
  std::string id_;
  int frames_ = 0;
  int steps_ = 0;
};

// A single-instance component: the first live one wins and later copies discard themselves.
class Keeper : public Component {
 public:
  static Keeper* instance;
  int generation = 0;
  void awake() override {
    // A second copy asks for its own destruction and returns before touching instance or
    // keepAcrossScenes(), so it stays an ordinary entity of its scene. An instance that no longer
    // reports alive() does not stop a new one from taking over.
    if (instance && instance->alive() && instance != this) {
      engine().destroy(&entity());
      return;
    }
    instance = this;
    engine().keepAcrossScenes(&entity());
  }
  void onDestroy() override {
    // The discarded copy is destroyed too, and without this comparison it would clear the pointer
    // to the survivor.
    if (instance == this) instance = nullptr;
  }
};
Keeper* Keeper::instance = nullptr;

struct EngineTest : ::testing::Test {
  std::vector<std::string> log;
  // The log is a fixture member while each Engine is a local of the test body, so the vector
  // outlives the engine and any step noted during its teardown.
  void SetUp() override { journal = &log; }
  void TearDown() override { journal = nullptr; }
};

TEST_F(EngineTest, LifecycleRunsCreationEnableStartThenSteps) {
  Engine e;
  e.registerScene("A", 0, [](Engine& en) {
    Entity* root = en.create("root");
    root->add<Recorder>("r1");
    Entity* child = en.create("child", root);
    child->add<Recorder>("c1");
  });
  Runner run(e, 0.02f);
  ASSERT_TRUE(run.start("A"));
  // The whole scene is created before any creation step runs; each component is enabled right
  // after its own creation step.
  EXPECT_EQ(log, (std::vector<std::string>{"r1:awake", "r1:enable", "c1:awake", "c1:enable"}));
  log.clear();
  run.frame();
  // Each step passes over both components before the next step begins, parent first.
  EXPECT_EQ(log, (std::vector<std::string>{"r1:start", "c1:start", "r1:fixed", "c1:fixed",
                                           "r1:update", "c1:update"}));
  log.clear();
  e.find("root")->setActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"r1:disable", "c1:disable"}));
  log.clear();
  // The root was just deactivated, so the lookup has to include inactive entities.
  e.destroy(e.findIncludingInactive("root"));
  EXPECT_TRUE(log.empty()) << "destruction waits for the end of the frame";
  EXPECT_EQ(e.find("child"), nullptr);
  run.frame();
  // Destruction runs child before parent, the reverse of the creation order above.
  EXPECT_EQ(log, (std::vector<std::string>{"c1:destroy", "r1:destroy"}));
  EXPECT_EQ(e.entityCount(), 0u);
}

TEST_F(EngineTest, InactiveEntityWakesWhenFirstActivated) {
  Engine e;
  Entity* x = e.create("x");
  // Deactivating before the component is added is what holds back awake; the journal stays empty
  // until activation.
  x->setActive(false);
  x->add<Recorder>("x");
  EXPECT_TRUE(log.empty());
  x->setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"x:awake", "x:enable"}));
}

TEST_F(EngineTest, SceneLoadReplacesSceneKeepsPersistentAndDiscardsSecondCopy) {
  Engine e;
  int loadedSignals = 0;
  std::string lastLoaded;
  // Both scenes share this builder, so each load after the first creates a second Keeper that has
  // to discard itself.
  auto scene = [](Engine& en) {
    en.create("holder")->add<Keeper>();
    en.create("scenery")->add<Recorder>("s");
  };
  e.registerScene("Start", 0, scene);
  e.registerScene("Other", 1, scene);
  e.onSceneLoaded(nullptr, [&](const SceneInfo& s, LoadMode) {
    ++loadedSignals;
    lastLoaded = s.name;
  });
  Runner run(e, 0.02f);
  run.start("Start");
  Keeper* first = Keeper::instance;
  ASSERT_NE(first, nullptr);
  // A fresh Keeper has generation 0, so finding 7 after the load proves that the original object
  // survived, not a replacement.
  first->generation = 7;
  run.frame();

  log.clear();
  e.loadScene(1);
  run.frame();  // the load happens at the end of this frame
  EXPECT_EQ(e.activeScene().name, "Other");
  EXPECT_EQ(e.activeScene().buildIndex, 1);
  EXPECT_EQ(lastLoaded, "Other");
  // The old scenery is switched off before the new scenery notes its awake.
  EXPECT_EQ(log.front(), "s:disable");
  run.frame();  // the discarded copy goes at the end of the next frame
  EXPECT_EQ(Keeper::instance, first);
  EXPECT_EQ(first->generation, 7);
  EXPECT_EQ(e.findComponents<Keeper>().size(), 1u);
  EXPECT_EQ(e.findAllWithTag("Untagged").size(), 2u);  // the holder and the new scenery

  e.loadScene("Start");
  run.frames(2);
  EXPECT_EQ(e.findComponents<Keeper>().size(), 1u);
  // One signal each for Start, Other and Start again.
  EXPECT_EQ(loadedSignals, 3);
}

class Timers : public Component {
 public:
  std::vector<std::string> fired;
  // Two calls share the name Check, due at 1 s and 3 s. The one at 2 s cancels by name, which
  // removes only what is still pending: the call at 3 s.
  void start() override {
    invoke("Check", 1.0f, [this] { fired.push_back("Check@1"); });
    invoke("Check", 3.0f, [this] { fired.push_back("Check@3"); });
    invoke("nextScene", 2.0f, [this] {
      fired.push_back("nextScene");
      cancelInvoke("Check");
    });
  }
};

TEST_F(EngineTest, DelayedCallsRunInGameTimeAndCancelByName) {
  Engine e;
  Runner run(e, 0.02f);
  Timers* t = e.create("t")->add<Timers>();
  run.frame();
  run.seconds(0.9f);
  EXPECT_TRUE(t->fired.empty());
  run.seconds(0.2f);
  EXPECT_EQ(t->fired, (std::vector<std::string>{"Check@1"}));
  // This reaches about 4.1 s, well past the 3 s at which the cancelled call would have fired.
  run.seconds(3.0f);
  EXPECT_EQ(t->fired, (std::vector<std::string>{"Check@1", "nextScene"}))
      << "the call under the same name was cancelled";
  EXPECT_FALSE(t->isInvoking("Check"));
}

class Waiter : public Component {
 public:
  int stage = 0;
  float resumedAt = -1;
  // Stage shows how far the task has come. Stage 3 is not seen from outside, because inner()
  // starts in the same resume and sets 4 at once; 5 follows when inner() has finished.
  Task waitTwoSeconds() {
    stage = 1;
    co_await Seconds{2};
    stage = 2;
    resumedAt = gameTime();
    co_await NextFrame{};
    stage = 3;
    co_await inner();
    stage = 5;
  }
  Task inner() {
    stage = 4;
    co_await Seconds{0.5f};
  }
};

TEST_F(EngineTest, TaskWaitsGameTimeAndStandsStillAtTimeScaleZero) {
  Engine e;
  Runner run(e, 0.02f);
  Waiter* w = e.create("w")->add<Waiter>();
  w->startTask(w->waitTwoSeconds(), "wait");
  EXPECT_EQ(w->stage, 1) << "a task runs at once up to its first wait";
  run.seconds(1.0f);
  setTimeScale(0);
  run.seconds(5.0f);
  EXPECT_EQ(w->stage, 1) << "no game time passes at time scale 0";
  EXPECT_FLOAT_EQ(gameTime(), 1.0f);
  setTimeScale(1);
  // With 1 s already counted, this passes the 2 s mark by one 0.02 s frame. NextFrame then holds
  // the task at stage 2 until another frame runs.
  run.seconds(1.02f);
  EXPECT_EQ(w->stage, 2);
  EXPECT_NEAR(w->resumedAt, 2.0f, 0.021f);
  run.frame();
  EXPECT_EQ(w->stage, 4);
  run.seconds(0.6f);
  EXPECT_EQ(w->stage, 5);
}

TEST_F(EngineTest, TasksStopByNameAndEndWithTheirOwner) {
  Engine e;
  Runner run(e, 0.02f);
  Waiter* a = e.create("a")->add<Waiter>();
  Waiter* b = e.create("b")->add<Waiter>();
  TaskHandle ha = a->startTask(a->waitTwoSeconds(), "wait");
  TaskHandle hb = b->startTask(b->waitTwoSeconds(), "wait");
  a->stopTask("wait");
  EXPECT_TRUE(ha.done());
  e.destroy(&b->entity());
  // Longer than the 2 s wait, so a task that had not been stopped would have moved past stage 1.
  // For b only the handle is asked afterwards, since its entity has been destroyed.
  run.seconds(3);
  EXPECT_EQ(a->stage, 1);
  EXPECT_TRUE(hb.done());
}

class EndOfFrameProbe : public Component {
 public:
  std::vector<std::string>* order;
  explicit EndOfFrameProbe(std::vector<std::string>* o) : order(o) {}
  void update() override { order->push_back("update"); }
  Task run() {
    co_await EndOfFrame{};
    order->push_back("end-of-frame");
  }
};

TEST_F(EngineTest, EndOfFrameResumesAfterFrameSteps) {
  Engine e;
  Runner run(e, 0.02f);
  std::vector<std::string> order;
  auto* p = e.create("p")->add<EndOfFrameProbe>(&order);
  // The task runs to its EndOfFrame wait here, before the frame begins, yet still resumes after
  // that frame's update.
  p->startTask(p->run());
  run.frame();
  EXPECT_EQ(order, (std::vector<std::string>{"update", "end-of-frame"}));
}

TEST(EngineQueue, WorkPostedFromAnotherThreadRunsOnTheLoop) {
  Engine e;
  Runner run(e);
  int value = 0;
  std::thread worker([&] { e.post([&] { value = 42; }); });
  worker.join();
  // The worker has been joined, so its post() is complete; a value still 0 shows that the work was
  // queued and not run on the worker's thread.
  EXPECT_EQ(value, 0);
  run.frame();
  EXPECT_EQ(value, 42);
}

TEST(EngineTransform, WorldPlacementGoesThroughParents) {
  Engine e;
  Entity* p = e.create("p");
  p->setPosition({1, 2, 0});
  p->setLocalEuler({0, 0, 90});
  p->setLocalScale({2, 2, 1});
  Entity* c = e.create("c", p);
  c->setLocalPosition({1, 0, 0});
  // The local point (1, 0) is scaled by 2 to (2, 0), turned 90 degrees to (0, 2), then moved by
  // the parent's (1, 2) to (1, 4).
  EXPECT_NEAR(c->position().x, 1, 1e-5);
  EXPECT_NEAR(c->position().y, 4, 1e-5);
  EXPECT_NEAR(c->rotation(), 90, 1e-5);
  EXPECT_NEAR(c->lossyScale().x, 2, 1e-6);
  EXPECT_NEAR(c->right().y, 1, 1e-6);
  EXPECT_NEAR(c->up().x, -1, 1e-6);
  // Re-parenting keeps the world placement.
  c->setParent(nullptr);
  EXPECT_NEAR(c->position().y, 4, 1e-5);
  EXPECT_NEAR(c->rotation(), 90, 1e-5);
  // With no parent left to supply it, the factor 2 moves into the child's own scale.
  EXPECT_NEAR(c->localScale().x, 2, 1e-6);
  c->setParent(p);
  // The way back: (1, 4) less (1, 2) is (0, 2), turned back to (2, 0) and halved to (1, 0).
  EXPECT_NEAR(c->localPosition().x, 1, 1e-5);
  EXPECT_NEAR(c->localPosition().y, 0, 1e-5);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A task awaiting an HTTP request, driven by the loop like the game (the HTTP client is polled in
// the event step of each frame).

#include <httplib.h>

#include <chrono>
#include <thread>

#include "app/platform_setup.h"
#include "platform/http.h"

namespace {

class Fetcher : public brim::Component {
 public:
  std::string body;
  bool failed = false;
  int stage = 0;
  // The URL is taken by value so that the coroutine owns it; a reference to the caller's temporary
  // string would dangle once the task is suspended.
  brim::Task fetch(std::string url) {
    stage = 1;
    brim::HttpRequest req = brim::httpGet(std::move(url));
    co_await req;
    failed = req.failed();
    body = req.text();
    // Set last, because the test polls stage and reads body and failed once it is 2.
    stage = 2;
  }
};

TEST(EngineHttp, TaskResumesWhenTheRequestHasFinished) {
  httplib::Server server;
  server.Get("/gameservices/brimlet/brimlet_version.php",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("v7", "text/plain"); });
  server.set_keep_alive_max_count(1);  // close after the reply, so stopping does not wait
  // Binding before the serving thread starts makes the port known to the test, and a free port
  // avoids clashes with other programs.
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });

  {
    // The inner scope destroys the engine and its runner before the server is stopped.
    brim::Engine e;
    brim::app::installPlatform(e, {.window = {.headless = true}, .audio = false, .render = false});
    brim::Runner run(e, 1.0f / 60);
    auto* f = e.create("f")->add<Fetcher>();
    f->startTask(f->fetch("http://127.0.0.1:" + std::to_string(port) +
                          "/gameservices/brimlet/brimlet_version.php"));
    EXPECT_EQ(f->stage, 1);
    // Real network time passes between frames; the loop never blocks on it.
    for (int i = 0; i < 3000 && f->stage != 2; ++i) {
      run.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // If no reply came, the loop gives up after 3000 frames, at least 3 s, and this check fails
    // instead of hanging. EXPECT lets the test carry on to join(); returning earlier would destroy
    // a joinable thread and terminate the process.
    EXPECT_EQ(f->stage, 2);
    EXPECT_FALSE(f->failed);
    EXPECT_EQ(f->body, "v7");
  }
  // stop() makes listen_after_bind() return, so it has to come before join(), which would
  // otherwise wait forever.
  server.stop();
  serving.join();
}

}  // namespace

namespace {

class FrameCounter : public brim::Component {
 public:
  int resumed = -1;
  brim::Task waitOneFrame() {
    co_await brim::NextFrame{};
    resumed = static_cast<int>(brim::frameCount());
  }
};

TEST(EngineTasks, NextFrameFromOutsideAFrameResumesInTheFrameAboutToRun) {
  brim::Engine e;
  brim::Runner run(e, 0.02f);
  run.frames(3);
  auto* f = e.create("f")->add<FrameCounter>();
  f->startTask(f->waitOneFrame());
  run.frame();
  // Frames 0, 1 and 2 have run, so the next is number 3. Had the wait skipped a frame, resumed
  // would still be -1 here.
  EXPECT_EQ(f->resumed, 3);
}

}  // namespace
