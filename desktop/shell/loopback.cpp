#include "loopback.hpp"

#include <libsoup/soup.h>

#include "main_thread.hpp"
#include "soup_headers.hpp"

namespace shell {
namespace {

// Keeps a paused message until its answer is written; a client that has gone meanwhile gets nothing.
struct Pending {
  SoupServerMessage* message;
  bool finished = false;
};

void on_finished(SoupServerMessage*, gpointer data) { static_cast<Pending*>(data)->finished = true; }

}  // namespace

std::expected<std::unique_ptr<LoopbackListener>, std::string> LoopbackListener::start(SchemeHandler handler) {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  const bool listening = soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) {
    std::string message = std::string("cannot listen on 127.0.0.1: ") + error->message;
    g_error_free(error);
    g_object_unref(server);
    return std::unexpected(message);
  }
  return std::unique_ptr<LoopbackListener>(new LoopbackListener(server, std::move(handler)));
}

LoopbackListener::LoopbackListener(SoupServer* server, SchemeHandler handler)
    : server_(server), handler_(std::move(handler)) {
  GSList* uris = soup_server_get_uris(server_);
  const int port = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  host_ = "127.0.0.1:" + std::to_string(port);
  origin_ = "http://" + host_;
  soup_server_add_handler(server_, nullptr, &LoopbackListener::on_request, this, nullptr);
}

LoopbackListener::~LoopbackListener() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void LoopbackListener::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* data) {
  auto* self = static_cast<LoopbackListener*>(data);
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  // Exactly one Host header naming this address and port; get_list joins several with commas.
  const char* host = soup_message_headers_get_list(headers, "Host");
  if (host == nullptr || self->host_ != host) {
    soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
    return;
  }

  HttpRequest request;
  request.method = soup_server_message_get_method(message);
  const char* path = g_uri_get_path(soup_server_message_get_uri(message));
  request.path = path != nullptr ? path : "";
  request.headers = header_list(headers);

  auto* pending = new Pending{message};
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(on_finished), pending);
  soup_server_message_pause(message);
  self->handler_(std::move(request), [pending](HttpAnswer answer) {
    on_main_thread([pending, answer = std::move(answer)] {
      SoupServerMessage* message = pending->message;
      if (!pending->finished) {
        soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
        SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
        write_headers(out, answer.headers);
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 answer.body.data(), answer.body.size());
        soup_server_message_unpause(message);
      }
      g_signal_handlers_disconnect_by_data(message, pending);
      g_object_unref(message);
      delete pending;
    });
  });
}

}  // namespace shell
