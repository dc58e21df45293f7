// The HTTP client (platform/http.h) against a real loopback server: text and binary replies,
// URL-encoded forms, error statuses, refused connections, refused schemes and redirects, many
// requests at once, aborts, and a TLS server whose certificate is not trusted.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/device.h"
#include "platform/http.h"
#include "platform/log.h"
#include "stall_server.h"

namespace {

using brim::HttpClient;
using brim::HttpRequest;

// Polls the client the way the game loop does, one "frame" per millisecond, until the request
// is done. The bound is only there so that a broken client fails the test instead of hanging.
bool finish(const HttpRequest& request) {
  // The steady clock is used so that a change of the system time can neither shorten nor stretch
  // the 30 seconds.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request.done() && std::chrono::steady_clock::now() < until) {
    HttpClient::shared().poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more, because the loop also ends when the time runs out; callers assert on this
  // value before they look at the reply.
  return request.done();
}

// 300 rounds of all 256 byte values, each followed by 0 to 6 zero bytes, so the pattern shifts
// against any fixed buffer size: 300 * 256 + 897 = 77697 bytes. The embedded NULs would cut short
// a reply handled as a C string. The handler and the test both call this, so the two sides have
// the same bytes to compare.
std::string binaryBytes() {
  std::string bytes;
  for (int round = 0; round < 300; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += std::string(round % 7, '\0');
  }
  return bytes;
}

// Starts a fresh loopback server for each test. Handlers run on the server's threads while the
// test polls on its own, so mutex_ guards release_, slowArrived_ and the two form fields. The
// client is the process-wide HttpClient::shared(), so whatever a test leaves in it, such as
// limits, is there for the next one.
class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello, world\n", "text/plain");
    });
    server_.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(binaryBytes(), "application/octet-stream");
    });
    server_.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    // Sends the number back, so that a reply can be matched to the request that asked for it.
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("n=" + req.get_param_value("n"), "text/plain");
    });
    server_.Get("/teapot", [](const httplib::Request&, httplib::Response& res) {
      res.status = 418;
      res.set_content("short and stout", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // The first address is plain http and passes the check made when the request starts; the
    // forbidden scheme turns up only during the transfer, in the redirect.
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // Redirects to itself without end, so only a limit on the client's side can finish the
    // request.
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // Copies what arrived for the test thread to compare later.
    server_.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      formContentType_ = req.get_header_value("Content-Type");
      formParams_.assign(req.params.begin(), req.params.end());
      res.set_content("ok", "text/plain");
    });
    // Counts the arrival before it waits, so a test can tell that its request has reached the
    // server. The wait gives up the mutex, which lets slowArrived() and further /slow requests in
    // meanwhile. The 20 second bound ends the handler even if no one sets release_.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++slowArrived_;
      released_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    // Eight bytes, one every 250 ms: slow, but never still for a second.
    server_.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      // offset is the number of bytes sent so far: offsets 0 to 7 each sleep and send one byte,
      // and at 8 the reply is closed, after about two seconds in all.
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= 8) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return sink.write("x", 1);
      });
    });
    // One request per connection: the server would otherwise hold the client's idle
    // connections open for seconds after the test, and stop() waits for them.
    server_.set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so port_ is known and fixed before url() is used.
    // The system picks a free port, which lets several test programs run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind() blocks until stop(), hence the thread. SetUp then waits until the server
    // runs, so that no test sends its request too early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void TearDown() override {
    // The order matters: drop the client's transfers, let waiting /slow handlers go, then stop the
    // server and join. Without the release, ending the server would have to wait for handlers that
    // can sleep for up to 20 seconds.
    HttpClient::shared().abortAll();
    {
      // Set under the mutex so that a handler which has just found release_ false, but is not yet
      // waiting, cannot miss the notification.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    // A std::thread that is still joinable when destroyed ends the process, so the join must come
    // before the fixture goes away.
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  int slowArrived() {
    std::lock_guard lock(mutex_);
    return slowArrived_;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  int slowArrived_ = 0;
  std::string formContentType_;
  std::vector<std::pair<std::string, std::string>> formParams_;
};

TEST_F(HttpTest, GetsText) {
  HttpRequest r = brim::httpGet(url("/text"));
  EXPECT_EQ(r.url(), url("/text"));
  ASSERT_TRUE(finish(r));
  EXPECT_FALSE(r.failed()) << r.error();
  EXPECT_EQ(r.status(), 200);
  EXPECT_EQ(r.text(), "hello, world\n");
  EXPECT_EQ(r.error(), "");
  // A finished request no longer counts as active, without a further poll.
  EXPECT_EQ(HttpClient::shared().active(), 0u);
}

TEST_F(HttpTest, GetsBinaryBytesExactly) {
  HttpRequest r = brim::httpGet(url("/binary"));
  ASSERT_TRUE(finish(r));
  ASSERT_FALSE(r.failed()) << r.error();
  // Compared with == inside EXPECT_TRUE, so that a mismatch prints the size and not some 77 KB of
  // binary data.
  EXPECT_TRUE(r.text() == binaryBytes()) << "got " << r.text().size() << " bytes";
}

TEST_F(HttpTest, SendsItsUserAgentAndFollowsRedirects) {
  // Both requests are in flight together. finish() polls the shared client, so waiting for one
  // moves the other along as well.
  HttpRequest agent = brim::httpGet(url("/agent"));
  HttpRequest moved = brim::httpGet(url("/moved"));
  ASSERT_TRUE(finish(agent));
  ASSERT_TRUE(finish(moved));
  EXPECT_EQ(agent.text(), "Brimlet/" + brim::device::appVersion());
  EXPECT_FALSE(moved.failed()) << moved.error();
  // The status is that of the last reply, not of the redirect that led to it.
  EXPECT_EQ(moved.status(), 200);
  EXPECT_EQ(moved.text(), "hello, world\n");
}

TEST_F(HttpTest, PostsAUrlEncodedUtf8Form) {
  // Each pair holds something that breaks a careless encoder: multi-byte UTF-8, the separators &
  // and = in both name and value, a plus and a "%20" that must not come back as spaces, an empty
  // value, and line ends.
  const std::vector<std::pair<std::string, std::string>> form = {
      {"name", "Zo\xC3\xAB \xE6\xB0\xB4 \xF0\x9F\x99\x82"},
      {"a&b=c", "x=y&z=w"},
      {"plus", "1+1 %20 %"},
      {"empty", ""},
      {"lines", "one\ntwo\r\n"},
  };
  HttpRequest r = brim::httpPost(url("/form"), form);
  ASSERT_TRUE(finish(r));
  ASSERT_FALSE(r.failed()) << r.error();
  EXPECT_EQ(r.text(), "ok");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(formContentType_, "application/x-www-form-urlencoded");
  // Multimaps sort by name, so the comparison does not depend on the order in which the server
  // hands over the fields.
  std::multimap<std::string, std::string> expected(form.begin(), form.end());
  std::multimap<std::string, std::string> received(formParams_.begin(), formParams_.end());
  EXPECT_EQ(received, expected);
}

TEST_F(HttpTest, ErrorStatusFailsWithTheStatusLine) {
  // No handler is registered for this path, so the server answers 404 by itself.
  HttpRequest missing = brim::httpGet(url("/missing"));
  HttpRequest teapot = brim::httpGet(url("/teapot"));
  ASSERT_TRUE(finish(missing));
  ASSERT_TRUE(finish(teapot));
  EXPECT_TRUE(missing.failed());
  EXPECT_EQ(missing.status(), 404);
  EXPECT_EQ(missing.error(), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(teapot.failed());
  EXPECT_EQ(teapot.status(), 418);
  EXPECT_EQ(teapot.error(), "HTTP/1.1 418 I'm a teapot");
  EXPECT_EQ(teapot.text(), "");  // an error page is not a reply
}

TEST_F(HttpTest, RefusedConnectionFailsWithCurlsErrorText) {
  // A socket bound to a port but not listening: connections to it are refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still zero from the initialiser, so the system picks a free one;
  // getsockname() then tells which.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::string port = std::to_string(ntohs(addr.sin_port));

  HttpRequest r = brim::httpGet("http://127.0.0.1:" + port + "/text");
  // The socket stays open until the request has ended, so that no other program can take the port
  // and accept the connection. The result is asserted only after the close, since a failed ASSERT
  // returns at once.
  bool finished = finish(r);
  ::close(fd);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(r.failed());
  // Zero means that no HTTP reply arrived at all.
  EXPECT_EQ(r.status(), 0);
  // Only "connect" and the port are looked for, as the rest of the wording may differ between
  // libcurl versions.
  EXPECT_NE(r.error().find("connect"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find(port), std::string::npos) << r.error();
  EXPECT_EQ(r.text(), "");
}

// Whether libcurl is mapped into this process.
bool curlLoaded() {
  // On Linux this lists each mapping of the process with the path of its file, including libraries
  // loaded while running.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

// libcurl is loaded by the first request, which then works (Cli checks that a headless play never
// loads it).
TEST_F(HttpTest, LibcurlIsLoadedAtTheFirstRequestOnly) {
  if (curlLoaded()) GTEST_SKIP() << "an earlier test in this process already made a request";
  HttpClient::shared().poll();  // the game loop polls every frame, requests or not
  // The scheme is refused before libcurl is needed, so even a failed request leaves it unloaded.
  HttpRequest refused = brim::httpGet("ftp://127.0.0.1/x");
  EXPECT_TRUE(refused.failed());
  EXPECT_FALSE(curlLoaded());
  HttpRequest r = brim::httpGet(url("/text"));
  // Loading happens in httpGet() itself, before any poll.
  EXPECT_TRUE(curlLoaded());
  ASSERT_TRUE(finish(r));
  EXPECT_FALSE(r.failed()) << r.error();
  EXPECT_EQ(r.text(), "hello, world\n");
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreRequested) {
  // Among these are an empty address, one without a scheme, one with a leading space, and one
  // whose scheme merely begins with "http". The dict address points at the port of the running
  // server, so it cannot fail just because nobody listens there.
  for (const std::string& bad : std::vector<std::string>{"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "",
                          "127.0.0.1/text", "javascript:alert(1)", " http://127.0.0.1/",
                          "httpx://127.0.0.1/", "dict://127.0.0.1:" + std::to_string(port_) + "/"}) {
    HttpRequest r = brim::httpGet(bad);
    EXPECT_TRUE(r.done()) << bad;  // at once, before any poll
    EXPECT_TRUE(r.failed()) << bad;
    EXPECT_EQ(r.error(), "Unsupported URL scheme (only http:// and https:// are allowed)") << bad;
    EXPECT_EQ(HttpClient::shared().active(), 0u) << bad;
  }
  // The scheme is matched without regard to case.
  HttpRequest upper = brim::httpGet("HTTP://127.0.0.1:" + std::to_string(port_) + "/text");
  ASSERT_TRUE(finish(upper));
  EXPECT_FALSE(upper.failed()) << upper.error();

  // Both start as allowed addresses and fail only while being polled, so the fixed scheme message
  // is not expected here.
  HttpRequest toFile = brim::httpGet(url("/to-file"));
  HttpRequest loop = brim::httpGet(url("/loop"));
  ASSERT_TRUE(finish(toFile));
  ASSERT_TRUE(finish(loop));
  EXPECT_TRUE(toFile.failed());
  EXPECT_EQ(toFile.text(), "");
  EXPECT_FALSE(toFile.error().empty());
  EXPECT_TRUE(loop.failed());
  EXPECT_NE(loop.error().find("redirect"), std::string::npos) << loop.error();

  // The scheme is allowed but there is no host. The test leaves open when this fails and with
  // which words, as long as there is some error text.
  HttpRequest noHost = brim::httpGet("http://");
  ASSERT_TRUE(finish(noHost));
  EXPECT_TRUE(noHost.failed());
  EXPECT_FALSE(noHost.error().empty());
}

TEST_F(HttpTest, ManyRequestsAtOnce) {
  std::vector<HttpRequest> requests;
  for (int i = 0; i < 40; ++i) requests.push_back(brim::httpGet(url("/echo?n=" + std::to_string(i))));
  // Nothing has been polled yet, so all 40 must still be counted, however quick the server is.
  EXPECT_EQ(HttpClient::shared().active(), 40u);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(finish(requests[i]));
    EXPECT_FALSE(requests[i].failed()) << requests[i].error();
    // Reply i must carry number i, which shows that transfers running side by side do not mix up
    // their bodies.
    EXPECT_EQ(requests[i].text(), "n=" + std::to_string(i));
  }
  EXPECT_EQ(HttpClient::shared().active(), 0u);
}

TEST_F(HttpTest, ProgressesOnlyWhenPolled) {
  HttpRequest r = brim::httpGet(url("/text"));
  // Far longer than a loopback reply takes. The request is still open afterwards because the
  // client makes progress inside poll() and not in the background.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(r.done());
  EXPECT_EQ(HttpClient::shared().active(), 1u);
  ASSERT_TRUE(finish(r));
  EXPECT_EQ(r.text(), "hello, world\n");
}

TEST_F(HttpTest, AbortStopsARunningRequest) {
  HttpRequest r = brim::httpGet(url("/slow"));
  // Copies share one request: the abort goes through copy, and its effect is checked through r.
  HttpRequest copy = r;
  // Waits until the handler has the request, so the abort hits a transfer that is under way and
  // not one still connecting.
  while (slowArrived() < 1) {
    HttpClient::shared().poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(r.done());
  copy.abort();
  EXPECT_TRUE(r.done());
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.error(), "Request aborted");
  EXPECT_EQ(HttpClient::shared().active(), 0u);
  HttpClient::shared().poll();
  r.abort();  // a second abort, and polls afterwards, change nothing
  EXPECT_EQ(r.error(), "Request aborted");

  std::vector<HttpRequest> several;
  for (int i = 0; i < 3; ++i) several.push_back(brim::httpGet(url("/slow")));
  // A single poll leaves the three at an early stage, so abortAll() is also tried on requests that
  // may not have reached the server.
  HttpClient::shared().poll();
  HttpClient::shared().abortAll();
  EXPECT_EQ(HttpClient::shared().active(), 0u);
  for (const HttpRequest& s : several) {
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.failed());
  }

  HttpRequest finished = brim::httpGet(url("/text"));
  ASSERT_TRUE(finish(finished));
  finished.abort();  // too late: the reply stays
  EXPECT_FALSE(finished.failed());
  EXPECT_EQ(finished.text(), "hello, world\n");
}

// A server that accepts the connection and never answers is cut off once nothing has arrived for
// the stall time, with the fixed log line (the address without its query); a slow transfer that
// keeps moving is not.
TEST_F(HttpTest, StalledTransferIsStoppedAndLogged) {
  // The limits belong to the shared client and outlast this test, so they are kept here and put
  // back at the end. The two checks pin the normal values.
  const brim::HttpLimits saved = HttpClient::shared().limits();
  EXPECT_EQ(saved.stallBytesPerSecond, 1);
  EXPECT_EQ(saved.stallSeconds, 30);
  // One second instead of 30 keeps the test short.
  HttpClient::shared().setLimits({.connectSeconds = 15, .stallBytesPerSecond = 1, .stallSeconds = 1});
  brim::test::StallServer silent;
  {
    brim::log::Capture capture;
    // The query is there to show that it stays out of the log line checked below.
    HttpRequest r = brim::httpGet(silent.url() + "/version.php?token=private");
    ASSERT_TRUE(finish(r));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.text(), "");
    // rfind() with position 0 looks only at the start of the text, so this checks the prefix and
    // leaves the rest open.
    EXPECT_EQ(r.error().rfind("Transfer stalled", 0), 0u) << r.error();
    EXPECT_EQ(silent.accepted(), 1);
    EXPECT_EQ(HttpClient::shared().active(), 0u);
    // One stall gives exactly one line, however many polls it took.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, brim::log::Level::Warning);
    EXPECT_EQ(capture.lines()[0].text, std::string(brim::kHttpStalledLog) + silent.url() + "/version.php");
  }

  // /trickle sends about four bytes per second against a limit of one, so it must get through
  // although the whole reply takes about as long as the stall time.
  HttpClient::shared().setLimits({.connectSeconds = 15, .stallBytesPerSecond = 1, .stallSeconds = 2});
  HttpRequest slow = brim::httpGet(url("/trickle"));
  ASSERT_TRUE(finish(slow));
  EXPECT_FALSE(slow.failed()) << slow.error();
  EXPECT_EQ(slow.text(), "xxxxxxxx");
  HttpClient::shared().setLimits(saved);
}

// A self-signed certificate for 127.0.0.1, made fresh for the test.
struct TestCertificate {
  // Both members are set before the constructor body runs, so the body can use them at once.
  EVP_PKEY* key = EVP_EC_gen("prime256v1");
  X509* cert = X509_new();
  TestCertificate() {
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so the dates give no reason to refuse it and
    // the missing trust is what the test sees.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Naming the subject as its own issuer and signing with its own key makes it self-signed. The
    // signature covers the fields set above, so signing comes last.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  // Frees what the members own. The object must not be copied, or both copies would free the same
  // pointers.
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(Http, UntrustedCertificateIsRefused) {
  TestCertificate certificate;
  ASSERT_NE(certificate.key, nullptr);
  httplib::SSLServer server(certificate.cert, certificate.key);
  ASSERT_TRUE(server.is_valid());
  server.set_keep_alive_max_count(1);
  server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The server does speak TLS: a client that skips verification gets the page.
  httplib::SSLClient trusting("127.0.0.1", port);
  trusting.enable_server_certificate_verification(false);
  auto page = trusting.Get("/text");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "secret");

  HttpRequest r = brim::httpGet("https://127.0.0.1:" + std::to_string(port) + "/text");
  // The result is kept until the server thread is joined, because a failed ASSERT returns at once
  // and would destroy a thread that is still joinable.
  bool finished = finish(r);
  server.stop();
  thread.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.text(), "");
  // The text must name the certificate, which tells this refusal apart from a failed connection.
  EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
}

// A request that was never started counts as done, so a loop that waits for done() ends at once.
TEST(Http, DefaultRequestHasFailed) {
  HttpRequest r;
  EXPECT_TRUE(r.done());
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.error(), "No request");
}

}  // namespace
