// The promotion routes: the promotion list and the pictures it names.
//
// GET /promotion/list.json answers the manifest promotions.json of the promotion folder (by
// default the game's assets/promotion/), with each entry's "video" turned from a bare file name
// into an address on this service, so the list works on whatever port the service listens on.
// GET /promotion/<name> serves one picture of that folder; only plain file names (letters,
// digits, "_", "-", one "." before the ending) of regular files are served.
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "service.h"

namespace brim::service {

namespace {

// The largest manifest or picture served.
constexpr std::uintmax_t kMaxPromotionFile = 8ull << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxPromotionFile) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  return text.str();
}

bool isPictureName(const std::string& name) {
  static const std::regex plain(R"([A-Za-z0-9_-]{1,64}\.(gif|png|jpg))");
  return std::regex_match(name, plain);
}

// The address clients reach this service at: the request's Host when it is a plain host and
// port, else the loopback address with the listening port.
std::string baseAddress(const httplib::Request& req) {
  static const std::regex hostPort(R"([A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?)");
  std::string host = req.get_header_value("Host");
  if (!std::regex_match(host, hostPort)) host = "127.0.0.1:" + std::to_string(req.local_port);
  return "http://" + host;
}

}  // namespace

std::filesystem::path promotionFolder(const Options& options) {
  if (!options.promotionDir.empty()) return options.promotionDir;
#ifdef BRIMLET_ASSET_DIR
  return std::filesystem::path(BRIMLET_ASSET_DIR) / "promotion";
#else
  return options.dataDir / "promotion";
#endif
}

void addPromotionRoutes(httplib::Server& server, Service& service) {
  server.Get("/promotion/list.json", [&service](const httplib::Request& req, httplib::Response& res) {
    auto text = readSmallFile(promotionFolder(service.options) / "promotions.json");
    if (!text) return reject(res, 404, "No promotion list");
    nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
    if (!list.is_object() || !list.contains("reskinning_details") || !list["reskinning_details"].is_array())
      return reject(res, 500, "The promotion list is not valid");
    const std::string base = baseAddress(req);
    for (auto& entry : list["reskinning_details"]) {
      if (!entry.is_object() || !entry.contains("video") || !entry["video"].is_string()) continue;
      std::string video = entry["video"];
      if (isPictureName(video)) entry["video"] = base + "/promotion/" + video;
    }
    res.set_content(list.dump(), "application/json");
  });
  server.Get(R"(/promotion/([^/]+))", [&service](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    if (!isPictureName(name)) return reject(res, 404, "No such picture");
    auto bytes = readSmallFile(promotionFolder(service.options) / name);
    if (!bytes) return reject(res, 404, "No such picture");
    std::string ending = name.substr(name.rfind('.') + 1);
    res.set_content(*bytes, ending == "gif" ? "image/gif" : ending == "png" ? "image/png" : "image/jpeg");
  });
}

}  // namespace brim::service
