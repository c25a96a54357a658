/*
 * Speaks HTTP over raw loopback sockets and measures what a listener costs in descriptors, memory
 * and open connections. An exchange goes through Connection, which connects, sends the exact bytes
 * and collects the answer; read_head splits off the status and headers, and fetch goes on to the
 * body from the bytes left over. The flood works on bare sockets instead, because it drives many
 * handshakes at once. Process figures come from /proc, so those helpers need Linux. Failures to
 * connect or send throw, while an answer that breaks off comes back as an incomplete reply.
 */
#include "http_probe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <strings.h>
#include <thread>
#include <utility>

namespace test_support {
namespace {

sockaddr_in loopback_address(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Owns one blocking TCP socket to the loopback listener and closes it on destruction unless
// release() has handed it over. It cannot be copied, since two owners would close the same
// descriptor twice.
class Connection {
 public:
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    // After five seconds without data recv fails, receive() answers false, and the readers return
    // what they have instead of hanging.
    const timeval quiet{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    // At most 30 seconds: a listener that no longer accepts leaves a connection waiting for minutes.
    const sockaddr_in address = loopback_address(port);
    // A non-blocking connect returns at once with EINPROGRESS, which lets poll set the time limit.
    // The old flags are put back afterwards because send and receive rely on blocking calls.
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    bool connected = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
      pollfd ready{fd_, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // A refused connection also makes the socket writable, so poll alone proves nothing;
      // SO_ERROR tells whether the handshake succeeded.
      connected = ::poll(&ready, 1, 30000) == 1 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::fcntl(fd_, F_SETFL, flags);
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    if (!connected) {
      ::close(fd_);
      throw std::runtime_error("connect to 127.0.0.1:" + std::to_string(port) + " failed");
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The socket, no longer closed by this object.
  int release() { return std::exchange(fd_, -1); }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a connection closed by the listener into an error return; otherwise
      // SIGPIPE could end the whole test process. A call may take only part of the bytes, hence
      // the loop.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Appends what arrives to `into`; false at the end of the stream, an error or five quiet seconds.
  bool receive(std::string& into) {
    char buffer[16384];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

 private:
  int fd_;
};

// Reads up to the end of the answer's head; the bytes after it stay in `rest`.
HttpReply read_head(Connection& connection, std::string& rest) {
  HttpReply reply;
  std::string bytes;
  std::size_t end = std::string::npos;
  // The search covers everything received so far, because the blank line may be split between two
  // reads. If the stream ends first, the reply keeps status 0 and no headers.
  while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
    if (!connection.receive(bytes)) return reply;
  }
  rest = bytes.substr(end + 4);
  // Keeps the last header's line end, so each search in the loop below finds one. For "HTTP/1.1
  // 200 OK", "A: b" and the blank line, end is 21 and head has 23 characters; after "A: b" the
  // next position is 23 and the loop stops.
  const std::string head = bytes.substr(0, end + 2);
  std::size_t line_end = head.find("\r\n");
  const std::string status_line = head.substr(0, line_end);
  // "HTTP/1.1 " takes nine characters, so the code starts at index 9, and a length of 12
  // guarantees three characters there.
  if (status_line.size() >= 12 && status_line.starts_with("HTTP/1.")) reply.status = std::atoi(status_line.c_str() + 9);
  for (std::size_t at = line_end + 2; at < head.size(); at = line_end + 2) {
    line_end = head.find("\r\n", at);
    const std::string line = head.substr(at, line_end - at);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(' ', colon + 1);
    reply.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  return reply;
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because strncasecmp over name.size() characters would also
    // accept a longer key that merely begins with the name.
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

std::string request_text(std::string_view method, std::string_view path, int port,
                         const std::vector<std::string>& headers) {
  std::string text = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                     std::to_string(port) + "\r\n";
  for (const std::string& header : headers) text += header + "\r\n";
  return text + "\r\n";
}

HttpReply fetch(int port, const std::string& request) {
  Connection connection(port);
  connection.send(request);
  std::string rest;
  HttpReply reply = read_head(connection, rest);
  const auto length = reply.header("Content-Length");
  // A HEAD answer may announce a length but carries no body, so zero bytes are expected; the same
  // holds when there is no Content-Length.
  const std::size_t expected =
      request.starts_with("HEAD ") || !length ? 0 : static_cast<std::size_t>(std::strtoull(length->c_str(), nullptr, 10));
  reply.body = std::move(rest);
  // Part of the body may have come with the head. With a length of 10 and 4 bytes in rest, reading
  // goes on until 10 are there; an eleventh byte would leave complete false, since the sizes must
  // be equal.
  while (reply.body.size() < expected && connection.receive(reply.body)) {
  }
  reply.complete = reply.status != 0 && reply.body.size() == expected;
  return reply;
}

void open_and_close(int port, const std::string& request, int count) {
  for (int i = 0; i < count; ++i) {
    Connection connection(port);
    connection.send(request);
    std::string rest;
    read_head(connection, rest);
  }
}

std::size_t open_descriptors(pid_t process) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd")) {
    ++count;
  }
  return count;
}

Flood open_idle_connections(int port, int count) {
  using Clock = std::chrono::steady_clock;
  const sockaddr_in address = loopback_address(port);
  struct Attempt {
    int fd;
    Clock::time_point started;
  };
  Flood flood;
  std::vector<int>& established = flood.sockets;
  std::vector<Attempt> attempts;
  // Moves only when a connection gets in, so the two seconds count from the latest success and not
  // from the start of the flood.
  auto last_progress = Clock::now();
  // A listener whose queue is full drops new handshakes, and the system retries them only after
  // seconds; an attempt still unanswered after a moment is therefore given up and made anew.
  while (std::ssize(established) < count && Clock::now() - last_progress < std::chrono::seconds(2)) {
    // Tops up the pending attempts so that open and pending sockets together never exceed count.
    // With 100 wanted, 60 open and 10 pending, 30 more are started.
    while (std::ssize(established) + std::ssize(attempts) < count) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) {
        flood.ran_out_of_descriptors = flood.ran_out_of_descriptors || errno == EMFILE || errno == ENFILE;
        break;
      }
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        break;
      }
      attempts.push_back({fd, Clock::now()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Each attempt is either moved to the established list, kept while younger than 200 ms, or
    // closed and dropped, so every descriptor has exactly one holder. The kernel's TCP state is
    // asked directly, without waiting on any single socket.
    std::erase_if(attempts, [&](const Attempt& attempt) {
      tcp_info info{};
      socklen_t size = sizeof info;
      if (::getsockopt(attempt.fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_ESTABLISHED) {
        established.push_back(attempt.fd);
        last_progress = Clock::now();
        return true;
      }
      if (Clock::now() - attempt.started < std::chrono::milliseconds(200)) return false;
      ::close(attempt.fd);
      return true;
    });
  }
  // Attempts still pending are not handed to the caller, so they are closed here.
  for (const Attempt& attempt : attempts) ::close(attempt.fd);
  return flood;
}

void close_all(std::vector<int>& sockets) {
  for (const int fd : sockets) ::close(fd);
  sockets.clear();
}

int send_without_reading(int port, const std::string& request) {
  Connection connection(port);
  connection.send(request);
  // Without release() the connection would close on return, and the caller would get a dead
  // descriptor.
  return connection.release();
}

std::size_t bytes_waiting(int socket) {
  int count = 0;
  if (::ioctl(socket, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

std::size_t memory_kib(pid_t process, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon check demands the whole field name, not just a prefix. In a line such as "VmRSS:
    // 1234 kB" the conversion skips the blanks and stops before the unit, giving 1234.
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return static_cast<std::size_t>(std::strtoull(line.c_str() + field.size() + 1, nullptr, 10));
  }
  throw std::runtime_error("no " + std::string(field) + " for process " + std::to_string(process));
}

void reset_memory_peak(pid_t process) {
  // Writing 5 makes the kernel set the peak back to the current resident size. The temporary
  // stream is destroyed at the end of the statement, which flushes the write.
  std::ofstream("/proc/" + std::to_string(process) + "/clear_refs") << "5";
}

std::size_t raise_own_descriptor_limit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // The limit was read again after the change, so this is the value in force even if raising it
  // was refused.
  return static_cast<std::size_t>(limit.rlim_cur);
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The condition is tested before the clock, so even a limit of zero gives it one chance.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace test_support
