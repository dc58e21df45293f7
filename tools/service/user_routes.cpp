// "User.php": the payout address upload. The game posts "paypalid" (the address as typed) and
// "deviceid"; the reply is the plain text "1" when the address is accepted and "-1" when it is not
// a usable address or is already registered (also when this device already registered one: one
// payout request per device).
#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "service.h"

namespace brim::service {

namespace {

constexpr std::size_t kMaxAddress = 254;
constexpr std::size_t kMaxDeviceId = 64;

bool validLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

/// Whether `address` is a plain e-mail address: one "@", a local part of printable characters
/// without spaces or quoting, and a domain of at least two dot-separated host labels.
bool isPayoutAddress(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddress) return false;
  std::size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at > 64 || address.find('@', at + 1) != std::string_view::npos)
    return false;
  std::string_view local = address.substr(0, at), domain = address.substr(at + 1);
  static constexpr std::string_view kNotInLocal = " \"(),:;<>[\\]";
  for (unsigned char c : local)
    if (c <= 32 || c >= 127 || kNotInLocal.find(static_cast<char>(c)) != std::string_view::npos) return false;
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  std::size_t labels = 0;
  while (true) {
    std::size_t dot = domain.find('.');
    if (!validLabel(domain.substr(0, dot))) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    domain = domain.substr(dot + 1);
  }
  return labels >= 2;
}

void addUserRoutes(httplib::Server& server, Service& service) {
  service.store.ensureSchema(
      "CREATE TABLE IF NOT EXISTS payout_requests ("
      " address TEXT PRIMARY KEY, device_id TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL);");

  server.Post(std::string(kGamePrefix) + "/User.php", [&service](const httplib::Request& req,
                                                                httplib::Response& res) {
    if (!isFormRequest(req)) return reject(res, 415, "Expected a URL-encoded form");
    auto form = parseForm(req.body);
    if (!form) return reject(res, 400, "Malformed form");
    auto address = form->find("paypalid");
    auto device = form->find("deviceid");
    if (address == form->end() || device == form->end()) return reject(res, 400, "Missing paypalid or deviceid");
    const std::string& id = device->second;
    if (id.empty() || id.size() > kMaxDeviceId ||
        !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; }))
      return reject(res, 400, "Invalid deviceid");
    if (!isPayoutAddress(address->second)) return res.set_content("-1", "text/plain; charset=utf-8");

    // Addresses are compared without letter case: "A@x.org" and "a@x.org" are one account.
    std::string key = address->second;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    bool accepted = false;
    bool ok = service.store.transaction([&] {
      std::vector<Row> rows;
      if (!service.store.run("SELECT 1 FROM payout_requests WHERE address = ?1 OR device_id = ?2", {key, id},
                             &rows))
        return false;
      if (!rows.empty()) return true;
      accepted = true;
      return service.store.run(
          "INSERT INTO payout_requests (address, device_id, created_at) VALUES (?1, ?2, datetime('now'))",
          {key, id});
    });
    if (!ok) return reject(res, 500, "The request could not be stored");
    res.set_content(accepted ? "1" : "-1", "text/plain; charset=utf-8");
  });
}

}  // namespace brim::service
