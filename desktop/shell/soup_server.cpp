// libsoup 3.2's server does three things on its own that would make an answer differ from the one
// the answer code gave, or keep what a client gave up; each is turned off here:
// - Without "raw-paths" it replaces the request URI by its percent-decoded form before any handler
//   sees it, so "/S%2FT" reaches the handler as "/S/T", and an escaped NUL or ".." is refused with
//   400 before the answer code can give its own 404.
// - It answers a GET's Range header itself whenever the answer is 200 with a body it keeps: it
//   cuts the body and sets 206 and Content-Range from the request's Range headers joined together,
//   but leaves an explicit Content-Length as it was, so the client waits for bytes that never come.
//   The answer code has already decided about ranges; a body that libsoup does not keep after
//   writing it is left alone.
// - It never closes a kept-alive connection whose client closes it while the server waits for the
//   next request: nobody is told of that end, and the socket stays in CLOSE-WAIT for the rest of
//   the run. Every answer therefore says "Connection: close", and libsoup closes the connection
//   itself as soon as the answer is written.
#include "soup_server.hpp"

#include <libsoup/soup.h>

#include "soup_headers.hpp"

namespace shell {
namespace {

void close_after_answer(SoupServerMessage* message) {
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
}

// From the first byte of each request on, so that libsoup's own refusals carry it as well.
void on_request_started(SoupServer*, SoupServerMessage* message, gpointer) { close_after_answer(message); }

}  // namespace

std::expected<LoopbackServer, std::string> listen_on_loopback(int port) {
  SoupServer* server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr));
  g_signal_connect(server, "request-started", G_CALLBACK(on_request_started), nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
  GError* error = nullptr;
  const bool listening = soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    std::string message = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error->message;
    g_error_free(error);
    g_object_unref(server);
    return std::unexpected(message);
  }
  GSList* uris = soup_server_get_uris(server);
  const int bound = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : port;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return LoopbackServer{server, bound};
}

void write_answer(SoupServerMessage* message, int status, const HeaderList& headers, std::string_view body) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  write_headers(soup_server_message_get_response_headers(message), headers);
  // Again here: libsoup clears the answer's headers after an interim "100 Continue".
  close_after_answer(message);
  SoupMessageBody* out = soup_server_message_get_response_body(message);
  soup_message_body_set_accumulate(out, FALSE);
  soup_message_body_append(out, SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace shell
