// brimlet-service: the reference game service on the loopback interface. See service.h.
#include <httplib.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <thread>

#include "service.h"

namespace {

using brim::service::Service;

// The route groups, one per feature file.
constexpr void (*kRouteGroups[])(httplib::Server&, Service&) = {
    brim::service::addLevelRoutes,
    brim::service::addProgressRoutes,
    brim::service::addUserRoutes,
    brim::service::addPromotionRoutes,
};

}  // namespace

int main(int argc, char** argv) {
  brim::service::Options options;
  CLI::App cli{"brimlet-service: the reference Brimlet game service, on 127.0.0.1 only.\n"
               "Serves the level database and its version, the reward availability check,\n"
               "the progress exchange (PlayerProgress.php) and the payout address upload (User.php).",
               "brimlet-service"};
  cli.add_option("--port", options.port, "TCP port on 127.0.0.1 (0 picks a free one)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  cli.add_option("--data", options.dataDir, "Folder of the service's records (made when missing)")
      ->capture_default_str();
  cli.add_option("--levels", options.levelsFile,
                 "Level database to serve (default: DATA/AllLevel_Databse.json, else the game's own)");
  cli.add_option("--levels-version", options.levelsVersion,
                 "Version text of the served database (default: a hash of its contents)");
  cli.add_flag("--reward-available", options.rewardAvailable, "Answer \"1\" to the reward availability check");
  cli.add_option("--promotion", options.promotionDir,
                 "Folder of the promotion list and pictures (default: the game's assets/promotion)");
  cli.add_flag("--quiet", options.quiet, "Do not log each request to standard error");
  CLI11_PARSE(cli, argc, argv);

  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  brim::service::Store store(options.dataDir / "service.sqlite");
  if (!store.ok()) {
    std::cerr << "brimlet-service: cannot open " << (options.dataDir / "service.sqlite").string() << ": "
              << store.error() << "\n";
    return 1;
  }

  // SIGINT and SIGTERM stop the server from a thread of their own: nothing unsafe runs inside a
  // signal handler. They are blocked before the server's threads start, so those inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  server.set_payload_max_length(brim::service::kMaxRequestBody);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  server.set_keep_alive_max_count(100);
  // An idle connection is closed after a second, so a stop (SIGTERM) never waits long for one.
  server.set_keep_alive_timeout(1);
  if (!options.quiet) {
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      // The path is the client's: control characters are shown as '?', so a request cannot
      // forge log lines.
      std::string path = req.path.substr(0, 200);
      for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), path.c_str(), res.status);
    });
  }
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    brim::service::reject(res, 500, "Internal error");
  });

  Service service{options, store};
  for (auto addRoutes : kRouteGroups) addRoutes(server, service);

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "brimlet-service: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  std::printf("brimlet-service listening on http://127.0.0.1:%d (data in %s)\n", port, options.dataDir.c_str());
  std::fflush(stdout);

  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  stopper.detach();
  bool ok = server.listen_after_bind();
  return ok ? 0 : 1;
}
