#include "platform/http.h"

// The functions are called through a table of pointers (below): curl's type-checking macros,
// which share the functions' names, would stand in the way.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/dynamic_library.h"
#include "platform/log.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#ifndef BRIMLET_VERSION
#define BRIMLET_VERSION "0"
#endif

namespace brim {
namespace detail {

// Shared by every copy of an HttpRequest and, while the transfer runs, by the client.
struct HttpState {
  std::string url;
  std::string body;
  std::string error;
  std::string statusLine;  // the last "HTTP/..." line received (redirects replace it)
  long status = 0;
  bool done = false;
  bool failed = false;
  bool tooLarge = false;
  std::size_t maxBody = kHttpMaxBody;  // the largest body this request accepts
  CURL* easy = nullptr;  // set while the transfer runs
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

using detail::HttpState;

namespace {

// libcurl and the many libraries it needs (TLS, Kerberos, LDAP, SSH...) are loaded at the first
// request rather than at program start: most runs (a headless play, the verifier) make none.
#define CURL_FUNCTIONS(X) \
  X(curl_global_init) X(curl_multi_init) X(curl_multi_setopt) X(curl_multi_remove_handle) \
  X(curl_easy_cleanup) X(curl_multi_cleanup) X(curl_easy_init) X(curl_easy_setopt) \
  X(curl_multi_add_handle) X(curl_multi_strerror) X(curl_multi_perform) X(curl_multi_info_read) \
  X(curl_easy_getinfo) X(curl_easy_strerror) X(curl_easy_escape) X(curl_free)
struct CurlApi {
  CURL_FUNCTIONS(BRIM_LIBRARY_FIELD)
};

// The library, loaded on the first call; nullptr when it cannot be had.
const CurlApi* curlLoaded() {
  static const CurlApi* api = detail::loadLibrary<CurlApi>(
      "libcurl.so.4", [](detail::Binder& b, CurlApi& t) { CURL_FUNCTIONS(BRIM_LIBRARY_BIND) });
  return api;
}

// Only called once a handle exists, which needed the library.
const CurlApi& curl() { return *curlLoaded(); }

constexpr const char* kUserAgent = "Brimlet/" BRIMLET_VERSION;
constexpr long kMaxHostConnections = 8;

// Only these schemes may be requested or redirected to.
bool allowedScheme(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

void fail(HttpState& s, std::string error) {
  s.done = true;
  s.failed = true;
  s.error = std::move(error);
  s.body.clear();
}

// curl calls these from curl_multi_perform, on the polling thread. No exception may cross them.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<HttpState*>(user);
  std::size_t len = size * count;
  if (len > s->maxBody - s->body.size()) {
    s->tooLarge = true;
    return 0;  // stops the transfer with CURLE_WRITE_ERROR
  }
  try {
    s->body.append(data, len);
  } catch (...) {
    s->tooLarge = true;
    return 0;
  }
  return len;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<HttpState*>(user);
  std::size_t len = size * count;
  std::string_view line(data, len);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
      line.remove_suffix(1);
    }
    try {
      s->statusLine.assign(line);
    } catch (...) {
      return 0;
    }
  }
  return len;
}

// `application/x-www-form-urlencoded` body: name=value pairs joined by '&', both percent-encoded.
bool encodeForm(CURL* easy, const std::vector<std::pair<std::string, std::string>>& form,
                std::string& out) {
  auto escape = [&](const std::string& text) {
    char* e = curl().curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    if (!e) return false;
    out += e;
    curl().curl_free(e);
    return true;
  };
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (i > 0) out += '&';
    if (!escape(form[i].first)) return false;
    out += '=';
    if (!escape(form[i].second)) return false;
  }
  return true;
}

// The address as it may be logged: without its query or fragment, which may carry values.
std::string loggableUrl(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

struct HttpClient::Impl {
  CURLM* multi = nullptr;   // made at the first request
  bool startFailed = false; // the library or the handle could not be had: requests fail at once
  // Loads libcurl and makes the multi handle on first use; whether requests can run.
  bool ready();
  HttpLimits limits;
  std::vector<std::shared_ptr<HttpState>> active;

  // Ends a running transfer: detaches it from curl and drops the client's reference.
  void detach(HttpState& s) {
    if (s.easy) {
      curl().curl_multi_remove_handle(multi, s.easy);
      curl().curl_easy_cleanup(s.easy);
      s.easy = nullptr;
    }
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& p) { return p.get() == &s; });
    if (it != active.end()) active.erase(it);  // may free `s`: touch it no more
  }
};

// --- HttpRequest --------------------------------------------------------------------------------

HttpRequest::HttpRequest() : state_(std::make_shared<HttpState>()) { fail(*state_, "No request"); }

bool HttpRequest::done() const { return state_->done; }
bool HttpRequest::failed() const { return state_->failed; }
long HttpRequest::status() const { return state_->status; }
const std::string& HttpRequest::text() const { return state_->body; }
const std::string& HttpRequest::error() const { return state_->error; }
const std::string& HttpRequest::url() const { return state_->url; }

void HttpRequest::abort() {
  // A finished request, or one outliving the client at exit, has no transfer left.
  if (state_->done || !state_->easy) return;
  HttpClient::shared().abort(*state_);
}

HttpRequest httpGet(std::string url) { return HttpClient::shared().start(std::move(url), nullptr); }

HttpRequest httpGet(std::string url, std::size_t maxBody) {
  return HttpClient::shared().start(std::move(url), nullptr, std::min(maxBody, kHttpMaxBody));
}

HttpRequest httpPost(std::string url, std::vector<std::pair<std::string, std::string>> form) {
  return HttpClient::shared().start(std::move(url), &form);
}

// --- HttpClient ---------------------------------------------------------------------------------

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

bool HttpClient::Impl::ready() {
  if (multi || startFailed) return multi != nullptr;
  startFailed = true;
  if (!curlLoaded()) return false;
  static const CURLcode init = curl().curl_global_init(CURL_GLOBAL_DEFAULT);
  if (init == CURLE_OK) multi = curl().curl_multi_init();
  // Requests beyond this many to one host wait for a connection to come free and reuse it,
  // rather than opening a connection each.
  if (multi) curl().curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  startFailed = multi == nullptr;
  return multi != nullptr;
}

HttpClient::~HttpClient() {
  for (auto& s : impl_->active) {
    if (s->easy) {
      curl().curl_multi_remove_handle(impl_->multi, s->easy);
      curl().curl_easy_cleanup(s->easy);
      s->easy = nullptr;
    }
    fail(*s, "Request aborted");
  }
  impl_->active.clear();
  if (impl_->multi) curl().curl_multi_cleanup(impl_->multi);
}

HttpRequest HttpClient::start(std::string url,
                              const std::vector<std::pair<std::string, std::string>>* form,
                              std::size_t maxBody) {
  auto state = std::make_shared<HttpState>();
  state->url = std::move(url);
  state->maxBody = maxBody;
  HttpState& s = *state;
  if (!allowedScheme(s.url)) {
    fail(s, "Unsupported URL scheme (only http:// and https:// are allowed)");
    return HttpRequest(state);
  }
  if (!impl_->ready() || !(s.easy = curl().curl_easy_init())) {
    fail(s, "The HTTP client could not be started");
    return HttpRequest(state);
  }
  CURL* e = s.easy;
  auto abandon = [&](std::string error) {
    curl().curl_easy_cleanup(e);
    s.easy = nullptr;
    fail(s, std::move(error));
    return HttpRequest(state);
  };
  if (curl().curl_easy_setopt(e, CURLOPT_URL, s.url.c_str()) != CURLE_OK) return abandon("Malformed URL");
  if (curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
    return abandon("The HTTP client could not restrict the protocols");
  }
  curl().curl_easy_setopt(e, CURLOPT_PRIVATE, &s);
  curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
  curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  const HttpLimits& limits = impl_->limits;
  curl().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, std::max(1L, limits.connectSeconds));
  // Ends a transfer that moves slower than the limit for that long, also one whose server
  // accepted the connection and never answers.
  curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, limits.stallBytesPerSecond));
  curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, limits.stallSeconds));
  curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A fresh connection for every request: a kept-alive connection that the server is closing, or
  // whose worker it holds, left a request hanging until the stall limit. The game makes few
  // requests, so the handshake costs nothing a player notices.
  curl().curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl().curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
  if (form) {
    std::string body;
    if (!encodeForm(e, *form, body)) return abandon("The form could not be encoded");
    // Copied by curl; the Content-Type defaults to application/x-www-form-urlencoded.
    curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (curl().curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str()) != CURLE_OK) {
      return abandon("The form could not be encoded");
    }
  }
  if (CURLMcode rc = curl().curl_multi_add_handle(impl_->multi, e); rc != CURLM_OK) {
    return abandon(curl().curl_multi_strerror(rc));
  }
  impl_->active.push_back(state);
  return HttpRequest(state);
}

void HttpClient::poll() {
  if (!impl_->multi || impl_->active.empty()) return;
  int running = 0;
  curl().curl_multi_perform(impl_->multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl().curl_multi_info_read(impl_->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* e = msg->easy_handle;
    CURLcode result = msg->data.result;
    HttpState* s = nullptr;
    curl().curl_easy_getinfo(e, CURLINFO_PRIVATE, &s);
    if (!s) continue;
    curl().curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &s->status);
    if (result != CURLE_OK) {
      curl_off_t connected = 0;
      curl().curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connected);
      if (s->tooLarge) {
        fail(*s, "Reply too large");
      } else if (result == CURLE_OPERATION_TIMEDOUT &&
                 (connected > 0 || std::string_view(s->errorBuffer).find("too slow") != std::string_view::npos)) {
        // Connected, then too slow for too long: the low-speed limit ended it.
        log::warn(kHttpStalledLog + loggableUrl(s->url));
        fail(*s, "Transfer stalled: " + std::string(s->errorBuffer[0] ? s->errorBuffer : "too slow for too long"));
      } else {
        fail(*s, s->errorBuffer[0] ? std::string(s->errorBuffer) : curl().curl_easy_strerror(result));
      }
    } else if (s->status >= 400) {
      fail(*s, !s->statusLine.empty() ? s->statusLine : "HTTP error " + std::to_string(s->status));
    } else {
      s->done = true;
    }
    impl_->detach(*s);
  }
}

std::size_t HttpClient::active() const { return impl_->active.size(); }

void HttpClient::setLimits(const HttpLimits& limits) { impl_->limits = limits; }

const HttpLimits& HttpClient::limits() const { return impl_->limits; }

void HttpClient::abortAll() {
  auto running = impl_->active;  // abort() edits the list
  for (auto& s : running) abort(*s);
}

void HttpClient::abort(HttpState& s) {
  if (s.done) return;
  fail(s, "Request aborted");
  impl_->detach(s);
}

}  // namespace brim
