#pragma once
// A loopback HTTP listener (libsoup's SoupServer on the main loop) bound to 127.0.0.1 on a port the
// system picks at start-up. WebKitGTK's media player reads only http(s), so answers that a custom
// scheme gives the page are also served here. A request whose Host header is not exactly
// "127.0.0.1:PORT" is refused with 403, so a page on another name that resolves to this machine
// (DNS rebinding) cannot read them. Each request is paused and handed to the handler; the answer
// is written on the main thread whenever the handler gives it (a body left in its file is sent as
// the client reads it), and its connection closed after it. The listener keeps answering through
// floods of connections and clients that never read (see soup_server.hpp).
#include <expected>
#include <memory>
#include <string>

#include "http.hpp"
#include "soup_server.hpp"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GHashTable GHashTable;

namespace shell {

class LoopbackListener {
 public:
  static std::expected<std::unique_ptr<LoopbackListener>, std::string> start(SchemeHandler handler);
  static std::expected<std::unique_ptr<LoopbackListener>, std::string> start(SchemeHandler handler,
                                                                             ConnectionLimits limits);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // "http://127.0.0.1:PORT"
  const std::string& origin() const { return origin_; }
  // "127.0.0.1:PORT": the only Host header answered.
  const std::string& host() const { return server_->host(); }

 private:
  LoopbackListener(std::unique_ptr<LoopbackServer> server, SchemeHandler handler);
  static void on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* self);

  std::unique_ptr<LoopbackServer> server_;
  SchemeHandler handler_;
  std::string origin_;
};

}  // namespace shell
