#pragma once
// The libsoup server pieces that the desktop program's loopback listener and the test host share,
// so that both front doors send what the answer code says and nothing else:
// - a server on 127.0.0.1 that hands each request path over exactly as written (percent-escapes
//   kept), and closes each connection once its answer is written;
// - the writing of an answer (status, headers in order, body) that libsoup sends as given.
#include <expected>
#include <string>
#include <string_view>

#include "http.hpp"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace shell {

struct LoopbackServer {
  SoupServer* server;  // owned by the caller (g_object_unref after soup_server_disconnect)
  int port;
};

// Listens on 127.0.0.1:port, or on a port the system picks when `port` is 0.
std::expected<LoopbackServer, std::string> listen_on_loopback(int port);

// Sets the message's answer. Content-Length goes through libsoup's own setter, so that libsoup
// frames the body by it (a HEAD answer keeps the length of the body it does not send).
void write_answer(SoupServerMessage* message, int status, const HeaderList& headers, std::string_view body);

}  // namespace shell
