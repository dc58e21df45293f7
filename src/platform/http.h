// HTTP client: GET, and POST of a URL-encoded form, without ever blocking the caller.
//
// A request starts at once and makes progress only when the client is polled; the game loop
// calls `HttpClient::shared().poll()` once per frame, and a task waits with `co_await request`
// (an HttpRequest has `done()`). Everything happens on the thread that polls (the main thread).
//
// Backed by libcurl's multi interface. TLS certificates and host names are always verified.
// Only http:// and https:// addresses are accepted, also for redirects (at most 5 are followed).
// Connecting may take at most 15 s, and a transfer that stalls (below 1 byte/s for 30 s, also
// while waiting for the reply) is stopped and fails ("Transfer stalled ...") with the warning
// kHttpStalledLog in the log; there is no limit on a whole transfer that keeps moving. Every request
// carries the User-Agent "Brimlet/<version>". At most 8 connections are open to one host at a
// time; further requests queue for one of them. A reply body larger than kHttpMaxBody fails the
// request rather than filling memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brim {

/// The largest reply body a request accepts (256 MiB).
inline constexpr std::size_t kHttpMaxBody = std::size_t{256} << 20;

/// The warning logged when a stalled transfer is stopped; the address (without its query) follows.
inline constexpr const char* kHttpStalledLog = "HTTP: the transfer stalled and was stopped: ";

/// Time limits of a request; the defaults are the game's.
struct HttpLimits {
  long connectSeconds = 15;      ///< connecting may take at most this long
  long stallBytesPerSecond = 1;  ///< a transfer slower than this many bytes a second ...
  long stallSeconds = 30;        ///< ... for this many seconds is stopped
};

namespace detail {
struct HttpState;
}

/// A handle on one request; copies share the same request. A default-constructed handle is a
/// request that has already failed ("No request").
class HttpRequest {
 public:
  /// A handle on no request: done and failed with the error "No request".
  HttpRequest();
  /// Whether the request has finished (succeeded, failed or aborted).
  bool done() const;
  /// Whether it finished with a transport error, an HTTP status of 400 or more, or an abort;
  /// the body is then empty and not to be used.
  bool failed() const;
  /// The final HTTP status (after redirects); 0 when no reply arrived.
  long status() const;
  /// The reply body, byte-exact (text or binary); complete once done() and not failed().
  const std::string& text() const;
  /// Why it failed: curl's error text, or for an error status the server's status line
  /// ("HTTP/1.1 404 Not Found"), or "HTTP error 404" when there was none. Empty otherwise.
  const std::string& error() const;
  /// Stops the request if it is still running; it then counts as failed ("Request aborted").
  void abort();
  /// The address the request was made for.
  const std::string& url() const;

 private:
  friend class HttpClient;
  explicit HttpRequest(std::shared_ptr<detail::HttpState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::HttpState> state_;
};

/// Starts a GET request.
HttpRequest httpGet(std::string url);
/// Starts a GET request whose reply body may hold at most `maxBody` bytes (at most kHttpMaxBody);
/// a longer reply stops the transfer and fails the request ("Reply too large").
HttpRequest httpGet(std::string url, std::size_t maxBody);
/// Starts a POST of `form` as application/x-www-form-urlencoded (UTF-8, names and values
/// percent-encoded, in the given order).
HttpRequest httpPost(std::string url, std::vector<std::pair<std::string, std::string>> form);

/// The one client that runs every request. Main thread only.
class HttpClient {
 public:
  /// The shared client (created on first use).
  static HttpClient& shared();
  /// Moves every running request forward without blocking and completes those that finished.
  void poll();
  /// Number of requests still running.
  std::size_t active() const;
  /// Aborts every running request.
  void abortAll();
  /// Sets the time limits of requests started from now on (tests shorten them).
  void setLimits(const HttpLimits& limits);
  /// The time limits of new requests.
  const HttpLimits& limits() const;

  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

 private:
  friend class HttpRequest;
  friend HttpRequest httpGet(std::string);
  friend HttpRequest httpGet(std::string, std::size_t);
  friend HttpRequest httpPost(std::string, std::vector<std::pair<std::string, std::string>>);
  struct Impl;
  HttpClient();
  HttpRequest start(std::string url, const std::vector<std::pair<std::string, std::string>>* form,
                    std::size_t maxBody = kHttpMaxBody);
  void abort(detail::HttpState& state);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brim
