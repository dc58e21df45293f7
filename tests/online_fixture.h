// What the online tests share: brimlet-service run as a child process on a free loopback port, a
// loopback service that misbehaves on purpose, a scriptable social network, and the whole game
// headless (GameFixture) pointed at a service.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/online_scenes.h"
#include "online/facebook_login.h"
#include "platform/http.h"
#include "platform/settings.h"
#include "platform/social.h"
#include "platform/time.h"
#include "progress_fixture.h"
#include "temp_folder.h"

extern char** environ;

namespace brim::test {

/// brimlet-service started for one test: `--port 0` in a data folder of its own, its output in
/// "service.log" there (one line per request). Stopped with SIGTERM when the object goes.
class ServiceProcess {
 public:
  /// One stored progress record.
  struct Progress {
    int level = 0, hint = 0, coin = 0;
    std::string stars;
  };

  explicit ServiceProcess(std::vector<std::string> extraArgs = {}) {
    if (temp_.path().empty()) return;
    std::vector<std::string> args = {BRIMLET_SERVICE_BINARY, "--port", "0", "--data", dataDir().string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = logPath().string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0) return;
    // The service prints its address once it listens; give it a few seconds at most.
    static const std::regex listening("listening on (http://127\\.0\\.0\\.1:[0-9]+)");
    for (int i = 0; i < 1000 && url_.empty(); ++i) {
      std::smatch m;
      std::string text = log_();
      if (std::regex_search(text, m, listening)) url_ = m[1];
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ServiceProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  /// Whether it is listening.
  bool ok() const { return !url_.empty(); }
  /// Its base address, "http://127.0.0.1:<port>".
  const std::string& url() const { return url_; }
  /// Its data folder.
  std::filesystem::path dataDir() const { return temp_.path() / "data"; }
  /// Its output so far.
  std::string log_() const {
    std::ifstream in(logPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// How many requests for `path` (e.g. "POST /gameservices/brimlet/User.php") it has answered.
  int requests(const std::string& methodAndPath) const {
    std::string text = log_();
    int n = 0;
    for (std::size_t at = text.find(methodAndPath + " "); at != std::string::npos;
         at = text.find(methodAndPath + " ", at + 1))
      ++n;
    return n;
  }
  /// The progress record it keeps for a player, read from its SQLite file.
  std::optional<Progress> progress(const std::string& playerId) const {
    sqlite3* db = nullptr;
    std::optional<Progress> out;
    std::string file = (dataDir() / "service.sqlite").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT level, hint, coin, stars FROM player_progress WHERE player_id = ?1", -1, &st,
                             nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, playerId.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
          out = Progress{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 3))};
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  /// Posts a form straight to the service (as another device would); the reply, or nothing.
  httplib::Result post(const std::string& path, const httplib::Params& form) const {
    httplib::Client client(url_);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    return client.Post(path.c_str(), form);
  }

 private:
  std::filesystem::path logPath() const { return temp_.path() / "service.log"; }
  TempFolder temp_{"brim-service"};
  pid_t pid_ = -1;
  std::string url_;
};

/// A loopback game service whose replies are set per path: a status and a body, or a stall that
/// holds the reply until release() (or the server goes).
class FaultyService {
 public:
  /// What a path answers.
  struct Reply {
    int status = 200;
    std::string body;
    bool stall = false;  ///< hold the reply until release(), then answer status and body
  };

  FaultyService() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(m_);
      ++hits_[req.path];
      forms_[req.path].assign(req.params.begin(), req.params.end());
      bodies_[req.path] = req.body;
      Reply r = replies_[req.path];
      if (r.stall) {
        ++stalled_;
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      }
      res.status = r.status;
      res.set_content(r.body, "text/plain");
    };
    server_.Post(".*", handle);
    server_.Get(".*", handle);
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FaultyService() {
    release();
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void reply(const std::string& path, Reply r) {
    std::lock_guard lock(m_);
    if (r.stall) released_ = false;
    replies_[path] = std::move(r);
  }
  int hits(const std::string& path) {
    std::lock_guard lock(m_);
    return hits_[path];
  }
  int stalled() {
    std::lock_guard lock(m_);
    return stalled_;
  }
  /// The form fields of the last request for `path`, decoded (sorted by name).
  std::vector<std::pair<std::string, std::string>> form(const std::string& path) {
    std::lock_guard lock(m_);
    return forms_[path];
  }
  /// The raw body of the last request for `path`.
  std::string body(const std::string& path) {
    std::lock_guard lock(m_);
    return bodies_[path];
  }
  void release() {
    {
      std::lock_guard lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
  int stalled_ = 0;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> forms_;
  std::map<std::string, std::string> bodies_;
};

/// An address on which nothing listens: a port bound but never listening refuses connections.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// A social network the test drives: logins wait until the test completes or cancels them.
class ScriptedNetwork final : public social::SocialNetwork {
 public:
  void init(std::function<void()> initComplete, std::function<void(bool)> gameShown) override {
    initialized = true;
    gameShown_ = std::move(gameShown);
    if (initComplete) initComplete();
  }
  bool isInitialized() const override { return initialized; }
  void activateApp() override { ++activations; }
  void logInWithReadPermissions(const std::vector<std::string>& p,
                                std::function<void(const social::LoginResult&)> done) override {
    ++logins;
    permissions = p;
    pending_ = std::move(done);
    if (gameShown_) gameShown_(false);
  }
  bool isLoggedIn() const override { return !user.empty(); }
  std::string userId() const override { return user; }
  void logOut() override { user.clear(); }

  /// Whether a login waits for the test.
  bool loginPending() const { return pending_ != nullptr; }
  /// Ends the waiting login as logged in with `id`.
  void completeLogin(const std::string& id) {
    user = id;
    finish(social::LoginResult{.userId = id});
  }
  /// Ends the waiting login as cancelled.
  void cancelLogin() { finish(social::LoginResult{.cancelled = true}); }

  bool initialized = false;
  int activations = 0;
  int logins = 0;
  std::vector<std::string> permissions;
  std::string user;

 private:
  void finish(const social::LoginResult& r) {
    if (gameShown_) gameShown_(true);
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(r);
  }
  std::function<void(bool)> gameShown_;
  std::function<void(const social::LoginResult&)> pending_;
};

/// The whole game headless against a game service at `serviceUrl()`, with the scripted network.
class OnlineGame : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto n = std::make_unique<ScriptedNetwork>();
    net_ = n.get();
    social::installNetwork(std::move(n));
  }
  void TearDown() override {
    social::installNetwork(nullptr);
    setTimeScale(1);
    GameFixture::TearDown();
  }

  /// Points the game at a service (before the game starts).
  static void useService(const std::string& url) {
    Settings s;
    s.gameServiceUrl = url;
    overrideSettings(s);
  }

  /// Runs frames (with a millisecond of real time between them, for the loopback replies) until
  /// `done` holds and no request is running, for at most 30 real seconds (a loaded 2-core machine
  /// running the suite in parallel starts and answers from the service process slowly).
  bool settle(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      run().frame();
      if (done() && HttpClient::shared().active() == 0) {
        run().frames(2);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  /// Runs frames for a while of real time (long enough for a loopback request that was going to
  /// be made to arrive).
  void idle(int milliseconds = 200) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
      run().frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  /// The sync indicator of the current scene ("FacebookLoader"'s first child), or nullptr.
  Entity* indicator() {
    Entity* loader = named(kFacebookLoaderName);
    return loader ? loader->child(0) : nullptr;
  }

  ScriptedNetwork& net() { return *net_; }

 private:
  ScriptedNetwork* net_ = nullptr;
};

}  // namespace brim::test
