#pragma once
// Talking to an HTTP listener on 127.0.0.1 the way a test needs to: requests written by hand, so
// that every byte of them is the test's choice (two Range headers, a byte no client library would
// send, an escaped path kept as it is), answers read as they come off the wire, and the count of a
// process's open descriptors.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct HttpReply {
  int status = 0;  // 0 when no status line came
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The connection delivered as many body bytes as Content-Length said; false when it stopped, or
  // went quiet for five seconds, short of that.
  bool complete = false;

  // The value of the first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
};

// The text of a request: the request line, Host, then `headers` as given, one per line.
std::string request_text(std::string_view method, std::string_view path, int port,
                         const std::vector<std::string>& headers = {});

// Sends the request on a new connection and reads one answer (no body for HEAD).
HttpReply fetch(int port, const std::string& request);

// Opens `count` connections one after another; on each it sends the request, reads the answer's
// head and closes the connection without waiting for anything more.
void open_and_close(int port, const std::string& request, int count);

// The number of open file descriptors of a process.
std::size_t open_descriptors(pid_t process);

// Opens up to `count` connections to the port and sends nothing on them, as fast as the listener's
// queue lets them in; stops when `count` are open, or when none has got in for two seconds (the
// listener takes no more, or this process has run out of descriptors). The caller closes the open
// ones (close_all).
struct Flood {
  std::vector<int> sockets;           // the connections that are open
  bool ran_out_of_descriptors = false;  // this process could open no more at some point
};
Flood open_idle_connections(int port, int count);
void close_all(std::vector<int>& sockets);

// Sends the request on a new connection and reads nothing of the answer; the caller closes it.
int send_without_reading(int port, const std::string& request);
// The bytes that have arrived on a socket and wait to be read.
std::size_t bytes_waiting(int socket);

// A figure of /proc/PID/status in KiB: "VmRSS" (resident now) or "VmHWM" (the most resident since
// the start, or since reset_memory_peak).
std::size_t memory_kib(pid_t process, std::string_view field);
void reset_memory_peak(pid_t process);

// Raises this process's soft limit on open descriptors to its hard limit; answers the new limit.
std::size_t raise_own_descriptor_limit();

// Checks `condition` every 50 ms until it holds (true) or `limit` has passed (false).
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace test_support
