// A loopback server that accepts connections and never answers: what a stalled game service
// looks like to the HTTP client. Paths given replies are answered at once; every other request is
// held open, silent.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace brim::test {

/// Listens on 127.0.0.1 (an ephemeral port), accepts every connection and holds it open, silent,
/// until it goes; a GET of a path in `replies` gets "200 OK" with that body instead.
class StallServer {
 public:
  explicit StallServer(std::map<std::string, std::string> replies = {}) : replies_(std::move(replies)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          int fd = ::accept(listenFd_, nullptr, nullptr);
          if (fd < 0) continue;
          ++accepted_;
          if (!answer(fd)) held_.push_back(fd);
        }
      }
    });
  }
  ~StallServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    if (listenFd_ >= 0) ::close(listenFd_);
  }
  StallServer(const StallServer&) = delete;
  StallServer& operator=(const StallServer&) = delete;

  /// "http://127.0.0.1:<port>"; port 0 when the socket could not be set up.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// Connections accepted so far.
  int accepted() const { return accepted_; }

 private:
  // Reads the request line (waiting at most a second) and answers it when its path has a reply.
  bool answer(int fd) {
    if (replies_.empty()) return false;
    std::string head;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (head.find("\r\n") == std::string::npos && ::poll(&p, 1, 1000) > 0) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t start = head.find(' ') + 1, end = head.find_first_of(" ?", start);
    if (start == 0 || end == std::string::npos) return false;
    auto it = replies_.find(head.substr(start, end - start));
    if (it == replies_.end()) return false;
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                        "\r\nConnection: close\r\n\r\n" + it->second;
    if (::write(fd, reply.data(), reply.size()) < 0) {
    }
    ::close(fd);
    return true;
  }

  std::map<std::string, std::string> replies_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::vector<int> held_;  // touched only by the thread until it is joined
  std::thread thread_;
};

}  // namespace brim::test
