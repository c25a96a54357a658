/*
 * Serves HTTP requests through a handler that may answer later and from another thread. on_request
 * refuses messages that the server does not count as addressed to it, copies the rest into an
 * HttpRequest, pauses the message and gives the handler a responder. The responder moves to the
 * main thread, where it writes the answer and resumes the message unless that has already
 * finished.
 */
#include "loopback.hpp"

#include <libsoup/soup.h>

#include "main_thread.hpp"
#include "soup_headers.hpp"
#include "soup_server.hpp"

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
  return start(std::move(handler), ConnectionLimits{});
}

std::expected<std::unique_ptr<LoopbackListener>, std::string> LoopbackListener::start(SchemeHandler handler,
                                                                                      ConnectionLimits limits) {
  // Port 0 asks the system for a free port; the one it picked reaches origin_ through host().
  auto listening = LoopbackServer::listen(0, limits);
  if (!listening) return std::unexpected(listening.error());
  return std::unique_ptr<LoopbackListener>(new LoopbackListener(std::move(*listening), std::move(handler)));
}

LoopbackListener::LoopbackListener(std::unique_ptr<LoopbackServer> server, SchemeHandler handler)
    : server_(std::move(server)), handler_(std::move(handler)) {
  origin_ = "http://" + server_->host();
  soup_server_add_handler(server_->soup(), nullptr, &LoopbackListener::on_request, this, nullptr);
}

LoopbackListener::~LoopbackListener() = default;

void LoopbackListener::on_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* data) {
  auto* self = static_cast<LoopbackListener*>(data);
  if (!self->server_->addressed(message)) return write_answer(message, SOUP_STATUS_FORBIDDEN, {}, {});
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);

  HttpRequest request;
  request.method = soup_server_message_get_method(message);
  const char* path = g_uri_get_path(soup_server_message_get_uri(message));
  request.path = path != nullptr ? path : "";
  request.headers = header_list(headers);

  auto* pending = new Pending{message};
  // The server may let go of the message once the client is gone; this reference keeps it valid
  // until the responder's task has run.
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(on_finished), pending);
  soup_server_message_pause(message);
  self->handler_(std::move(request), [self, pending](HttpAnswer answer) {
    on_main_thread([self, pending, answer = std::move(answer)] {
      SoupServerMessage* message = pending->message;
      if (!pending->finished) {
        self->server_->set_answer(message, answer);
        soup_server_message_unpause(message);
      }
      // Has to come before the delete: a resumed message finishes later, and on_finished would
      // then write into freed memory.
      g_signal_handlers_disconnect_by_data(message, pending);
      g_object_unref(message);
      delete pending;
    });
  });
}

}  // namespace shell
