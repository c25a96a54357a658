#pragma once
// Talking to an HTTP listener on 127.0.0.1 the way a test needs to: requests written by hand, so
// that every byte of them is the test's choice (two Range headers, a byte no client library would
// send, an escaped path kept as it is), answers read as they come off the wire, and the count of a
// process's open descriptors.
#include <sys/types.h>

#include <cstddef>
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

}  // namespace test_support
