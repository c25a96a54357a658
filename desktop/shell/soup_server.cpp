// libsoup 3.2's server does four things on its own that would make an answer differ from the one
// the answer code gave, keep what a client gave up, or stop answering for good; each is avoided
// here:
// - Its own listener gives up its listening socket's watch at the first failed accept: once the
//   process has run out of descriptors (a flood of idle local connections), it never accepts
//   again, even after they have closed. The listening socket is therefore this server's own: a
//   failed accept only rests accepting for a moment, and accepted connections go to libsoup by
//   soup_server_accept_iostream.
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
// libsoup has no bound of its own on connections or on their idle time; both are kept here.
#include "soup_server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

#include <libsoup/soup.h>

#include "soup_headers.hpp"

namespace shell {
namespace {

constexpr const char* answer_pending_key = "vg-answer-pending";

void close_after_answer(SoupServerMessage* message) {
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
}

// From the first byte of each request on, so that libsoup's own refusals carry it as well.
void on_request_started(SoupServer*, SoupServerMessage* message, gpointer) { close_after_answer(message); }

gint64 now() { return g_get_monotonic_time(); }

std::chrono::milliseconds since(gint64 then) { return std::chrono::milliseconds((now() - then) / 1000); }

}  // namespace

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// One accepted connection, from its accepting to the end of libsoup's stream for it.
struct LoopbackServer::Connection {
  LoopbackServer* owner = nullptr;
  GIOStream* stream = nullptr;       // libsoup's; watched by a weak reference
  GSocket* socket = nullptr;         // the stream's
  GSocketAddress* remote = nullptr;  // owned here; libsoup's messages give it back
  GSource* timer = nullptr;
  gint64 last_progress = 0;  // accepted, request read, answer begun or bytes written
  int answers_pending = 0;   // requests read whose answer has not begun: the server's time, not idle
  bool kept_open = false;
};

// A body left in its file, read one piece at a time on a GLib worker thread and appended to the
// message once libsoup has written the piece before; lives until the message has finished and no
// read is under way.
struct LoopbackServer::PartSender {
  static constexpr std::uint64_t piece = 64 * 1024;

  SoupServerMessage* message = nullptr;  // a reference of its own
  GSocket* socket = nullptr;             // a reference of its own, or none
  media::FilePart part;
  std::uint64_t appended = 0;
  bool reading = false;
  bool finished = false;

  struct Read {
    media::FilePart piece;
  };

  void read_next() {
    reading = true;
    const std::uint64_t count = std::min(piece, part.length - appended);
    auto* read = new Read{media::FilePart{part.file, part.offset + appended, count}};
    GTask* task = g_task_new(nullptr, nullptr, &PartSender::on_read, this);
    g_task_set_task_data(task, read, [](gpointer data) { delete static_cast<Read*>(data); });
    g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
      const media::FilePart& piece = static_cast<Read*>(data)->piece;
      auto* bytes = static_cast<char*>(g_malloc(piece.length));
      if (!media::read_part(piece, bytes)) {
        g_free(bytes);
        return g_task_return_pointer(task, nullptr, nullptr);
      }
      g_task_return_pointer(task, g_bytes_new_take(bytes, piece.length), reinterpret_cast<GDestroyNotify>(g_bytes_unref));
    });
    g_object_unref(task);
  }

  static void on_read(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<PartSender*>(data);
    GBytes* bytes = static_cast<GBytes*>(g_task_propagate_pointer(G_TASK(result), nullptr));
    self->reading = false;
    if (self->finished) {
      if (bytes != nullptr) g_bytes_unref(bytes);
      return self->release();
    }
    if (bytes == nullptr) {
      // The file ended or failed under its part: what Content-Length promised cannot come, so the
      // connection ends here rather than leave the client waiting.
      if (self->socket != nullptr) g_socket_shutdown(self->socket, TRUE, TRUE, nullptr);
      return soup_server_message_unpause(self->message);
    }
    SoupMessageBody* body = soup_server_message_get_response_body(self->message);
    self->appended += g_bytes_get_size(bytes);
    soup_message_body_append_bytes(body, bytes);
    g_bytes_unref(bytes);
    if (self->appended == self->part.length) soup_message_body_complete(body);
    soup_server_message_unpause(self->message);
  }

  static void on_wrote_chunk(SoupServerMessage*, gpointer data) {
    auto* self = static_cast<PartSender*>(data);
    if (!self->finished && !self->reading && self->appended < self->part.length) self->read_next();
  }

  static void on_finished(SoupServerMessage*, gpointer data) {
    auto* self = static_cast<PartSender*>(data);
    self->finished = true;
    self->release();
  }

  void release() {
    if (!finished || reading) return;
    g_signal_handlers_disconnect_by_data(message, this);
    g_object_unref(message);
    if (socket != nullptr) g_object_unref(socket);
    delete this;
  }
};

std::expected<std::unique_ptr<LoopbackServer>, std::string> LoopbackServer::listen(int port, ConnectionLimits limits) {
  const std::string where = "127.0.0.1:" + std::to_string(port);
  GError* error = nullptr;
  GSocket* listening = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  if (listening != nullptr) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    g_socket_set_blocking(listening, FALSE);
    g_socket_set_listen_backlog(listening, 128);
    const bool listens = g_socket_bind(listening, address, TRUE, &error) && g_socket_listen(listening, &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!listens) g_clear_object(&listening);
  }
  int bound = port;
  if (listening != nullptr) {
    GSocketAddress* local = g_socket_get_local_address(listening, &error);
    if (local == nullptr) {
      g_clear_object(&listening);
    } else {
      bound = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
      g_object_unref(local);
    }
  }
  if (listening == nullptr) {
    std::string message = "cannot listen on " + where + ": " + (error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return std::unexpected(message);
  }
  SoupServer* server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr));
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(server, listening, bound, limits));
}

LoopbackServer::LoopbackServer(SoupServer* server, GSocket* listening, int port, ConnectionLimits limits)
    : server_(server), listening_(listening), port_(port), host_("127.0.0.1:" + std::to_string(port)), limits_(limits) {
  g_signal_connect(server_, "request-started", G_CALLBACK(on_request_started), nullptr);
  g_signal_connect(server_, "request-read", G_CALLBACK(&LoopbackServer::on_request_read), this);
  start_accepting();
}

LoopbackServer::~LoopbackServer() {
  stop_accepting();
  if (resting_ != nullptr) {
    g_source_destroy(resting_);
    g_source_unref(resting_);
  }
  g_socket_close(listening_, nullptr);
  g_object_unref(listening_);
  for (SoupServerMessage* message : messages_) g_signal_handlers_disconnect_by_data(message, this);
  g_signal_handlers_disconnect_by_data(server_, this);
  for (auto& [remote, connection] : connections_) {
    g_object_weak_unref(G_OBJECT(connection->stream), &LoopbackServer::on_stream_gone, connection.get());
    if (connection->timer != nullptr) {
      g_source_destroy(connection->timer);
      g_source_unref(connection->timer);
    }
    g_object_unref(remote);
  }
  connections_.clear();
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void LoopbackServer::start_accepting() {
  if (accepting_ != nullptr || resting_ != nullptr || connections_.size() >= limits_.max_connections) return;
  accepting_ = g_socket_create_source(listening_, G_IO_IN, nullptr);
  g_source_set_callback(accepting_, G_SOURCE_FUNC(&LoopbackServer::on_incoming), this, nullptr);
  g_source_attach(accepting_, g_main_context_get_thread_default());
}

void LoopbackServer::stop_accepting() {
  if (accepting_ == nullptr) return;
  g_source_destroy(accepting_);
  g_source_unref(accepting_);
  accepting_ = nullptr;
}

void LoopbackServer::rest_accepting() {
  stop_accepting();
  if (resting_ != nullptr) return;
  resting_ = g_timeout_source_new(static_cast<guint>(limits_.accept_pause.count()));
  g_source_set_callback(resting_, &LoopbackServer::on_rest_over, this, nullptr);
  g_source_attach(resting_, g_main_context_get_thread_default());
}

gboolean LoopbackServer::on_rest_over(gpointer data) {
  auto* self = static_cast<LoopbackServer*>(data);
  g_source_unref(self->resting_);
  self->resting_ = nullptr;
  self->start_accepting();
  return G_SOURCE_REMOVE;
}

gboolean LoopbackServer::on_incoming(GSocket*, GIOCondition, gpointer data) {
  auto* self = static_cast<LoopbackServer*>(data);
  while (self->connections_.size() < self->limits_.max_connections) {
    GError* error = nullptr;
    GSocket* client = g_socket_accept(self->listening_, nullptr, &error);
    if (client == nullptr) {
      const bool drained = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_error_free(error);
      if (drained) return G_SOURCE_CONTINUE;
      // Out of descriptors (or memory): the connection waits in the system's queue while
      // connections close; accepting takes up again after a rest.
      self->rest_accepting();
      return G_SOURCE_REMOVE;
    }
    self->adopt(client);
  }
  // At the bound: the next connection is taken when one closes.
  self->stop_accepting();
  return G_SOURCE_REMOVE;
}

void LoopbackServer::adopt(GSocket* client) {
  GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
  GSocketAddress* local = g_socket_get_local_address(client, nullptr);
  if (remote == nullptr || local == nullptr) {  // gone before it was taken
    if (remote != nullptr) g_object_unref(remote);
    if (local != nullptr) g_object_unref(local);
    g_socket_close(client, nullptr);
    g_object_unref(client);
    return;
  }
  GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
  auto connection = std::make_unique<Connection>();
  connection->owner = this;
  connection->stream = G_IO_STREAM(stream);
  connection->socket = client;
  connection->remote = remote;
  connection->last_progress = now();
  g_object_weak_ref(G_OBJECT(stream), &LoopbackServer::on_stream_gone, connection.get());
  Connection& adopted = *connection;
  connections_.emplace(remote, std::move(connection));
  arm(adopted, limits_.idle_timeout);
  soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr);
  g_object_unref(stream);
  g_object_unref(local);
  g_object_unref(client);
}

void LoopbackServer::on_stream_gone(gpointer data, GObject*) {
  auto* connection = static_cast<Connection*>(data);
  connection->owner->forget(connection);
}

void LoopbackServer::forget(Connection* connection) {
  if (connection->timer != nullptr) {
    g_source_destroy(connection->timer);
    g_source_unref(connection->timer);
  }
  GSocketAddress* remote = connection->remote;
  connections_.erase(remote);
  g_object_unref(remote);
  start_accepting();
}

void LoopbackServer::arm(Connection& connection, std::chrono::milliseconds after) {
  if (connection.timer != nullptr) {
    g_source_destroy(connection.timer);
    g_source_unref(connection.timer);
  }
  connection.timer = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(after.count(), 1)));
  g_source_set_callback(connection.timer, &LoopbackServer::on_timer, &connection, nullptr);
  g_source_attach(connection.timer, g_main_context_get_thread_default());
}

gboolean LoopbackServer::on_timer(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  LoopbackServer* self = connection->owner;
  const auto idle = since(connection->last_progress);
  if (connection->answers_pending > 0 || connection->kept_open) {
    self->arm(*connection, self->limits_.idle_timeout);
  } else if (idle < self->limits_.idle_timeout) {
    self->arm(*connection, self->limits_.idle_timeout - idle);
  } else {
    self->close_idle(*connection);
  }
  return G_SOURCE_REMOVE;
}

// Both directions are shut: libsoup, reading the request or writing the answer, meets the end at
// once and closes the connection itself, which lets go of its descriptor.
void LoopbackServer::close_idle(Connection& connection) {
  g_source_unref(connection.timer);
  connection.timer = nullptr;
  g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
}

LoopbackServer::Connection* LoopbackServer::connection_of(SoupServerMessage* message) const {
  const auto found = connections_.find(soup_server_message_get_remote_address(message));
  return found != connections_.end() ? found->second.get() : nullptr;
}

bool LoopbackServer::addressed(SoupServerMessage* message) const {
  // get_list joins several Host headers with commas, which no single one matches.
  const char* host = soup_message_headers_get_list(soup_server_message_get_request_headers(message), "Host");
  return host != nullptr && host_ == host;
}

GSocket* LoopbackServer::client_socket(SoupServerMessage* message) const {
  const Connection* connection = connection_of(message);
  return connection != nullptr ? connection->socket : nullptr;
}

void LoopbackServer::keep_open(SoupServerMessage* message) {
  if (Connection* connection = connection_of(message)) connection->kept_open = true;
}

void LoopbackServer::on_request_read(SoupServer*, SoupServerMessage* message, gpointer data) {
  auto* self = static_cast<LoopbackServer*>(data);
  Connection* connection = self->connection_of(message);
  if (connection == nullptr) return;
  connection->answers_pending += 1;
  connection->last_progress = now();
  g_object_set_data(G_OBJECT(message), answer_pending_key, GINT_TO_POINTER(1));
  if (self->messages_.insert(message).second) {
    g_signal_connect(message, "wrote-headers", G_CALLBACK(&LoopbackServer::on_wrote_headers), self);
    g_signal_connect(message, "wrote-body-data", G_CALLBACK(&LoopbackServer::on_wrote_body_data), self);
    g_signal_connect(message, "finished", G_CALLBACK(&LoopbackServer::on_finished), self);
  }
}

void LoopbackServer::progress(SoupServerMessage* message, bool answer_started) {
  Connection* connection = connection_of(message);
  if (connection == nullptr) return;
  connection->last_progress = now();
  if (answer_started && g_object_get_data(G_OBJECT(message), answer_pending_key) != nullptr) {
    g_object_set_data(G_OBJECT(message), answer_pending_key, nullptr);
    connection->answers_pending -= 1;
  }
}

void LoopbackServer::on_wrote_headers(SoupServerMessage* message, gpointer self) {
  static_cast<LoopbackServer*>(self)->progress(message, true);
}

void LoopbackServer::on_wrote_body_data(SoupServerMessage* message, guint, gpointer self) {
  static_cast<LoopbackServer*>(self)->progress(message, false);
}

void LoopbackServer::on_finished(SoupServerMessage* message, gpointer data) {
  auto* self = static_cast<LoopbackServer*>(data);
  self->progress(message, true);
  self->untrack(message);
}

void LoopbackServer::untrack(SoupServerMessage* message) {
  g_signal_handlers_disconnect_by_data(message, this);
  messages_.erase(message);
}

void LoopbackServer::set_answer(SoupServerMessage* message, const HttpAnswer& answer) {
  write_answer(message, answer.status, answer.headers, answer.body);
  if (!answer.file || answer.file->length == 0) return;
  auto* sender = new PartSender;
  sender->message = SOUP_SERVER_MESSAGE(g_object_ref(message));
  if (GSocket* socket = client_socket(message)) sender->socket = G_SOCKET(g_object_ref(socket));
  sender->part = *answer.file;
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(&PartSender::on_wrote_chunk), sender);
  g_signal_connect(message, "finished", G_CALLBACK(&PartSender::on_finished), sender);
  sender->read_next();
}

void write_answer(SoupServerMessage* message, int status, const HeaderList& headers, std::string_view body) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  write_headers(soup_server_message_get_response_headers(message), headers);
  // Again here: libsoup clears the answer's headers after an interim "100 Continue".
  close_after_answer(message);
  SoupMessageBody* out = soup_server_message_get_response_body(message);
  soup_message_body_set_accumulate(out, FALSE);
  if (!body.empty()) soup_message_body_append(out, SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace shell
