#pragma once
// The libsoup server pieces that the desktop program's loopback listener and the test host share,
// so that both front doors send what the answer code says and nothing else, and keep answering
// whatever local clients do:
// - a server on 127.0.0.1 that owns its listening socket and hands each accepted connection to
//   libsoup. It keeps that socket through accept errors (out of descriptors: it waits a moment
//   and accepts again), holds at most `max_connections` connections at a time (the rest wait in
//   the system's queue), and closes a connection that has sent no whole request, or whose answer
//   has taken no bytes, for `idle_timeout`. Request paths are handed over exactly as written
//   (percent-escapes kept), and each connection is closed once its answer is written;
// - the writing of an answer (status, headers in order, body) that libsoup sends as given; a body
//   left in its file is read and sent one piece at a time, as the client takes it.
// The server and everything it calls back run on the GLib main context of the thread that runs it.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <gio/gio.h>

#include "http.hpp"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace shell {

// Raises the process's soft limit on open descriptors to its hard limit, so that a flood of local
// connections meets the listener's own bound before it meets the system's. Called once at start-up.
void raise_descriptor_limit();

struct ConnectionLimits {
  std::size_t max_connections = 256;
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(20);
  // How long accepting rests after an accept error (out of descriptors or memory).
  std::chrono::milliseconds accept_pause = std::chrono::milliseconds(200);
};

class LoopbackServer {
 public:
  // Listens on 127.0.0.1:port, or on a port the system picks when `port` is 0.
  static std::expected<std::unique_ptr<LoopbackServer>, std::string> listen(int port, ConnectionLimits limits = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  SoupServer* soup() const { return server_; }
  int port() const { return port_; }
  // "127.0.0.1:PORT": the Host header that names this server.
  const std::string& host() const { return host_; }
  // Whether `message` carries exactly one Host header and it is host(). A page on another name that
  // resolves to this machine (DNS rebinding) does not name it, so a listener answers it nothing.
  bool addressed(SoupServerMessage* message) const;
  // Connections accepted and not yet closed.
  std::size_t connections() const { return connections_.size(); }

  // The client socket of the connection that `message` came on; nullptr once it has gone.
  GSocket* client_socket(SoupServerMessage* message) const;
  // Leaves the connection of `message` open however long its answer stays quiet (an event stream).
  void keep_open(SoupServerMessage* message);

  // Sets `answer` on the paused `message` (the caller unpauses it). A body left in its file is read
  // on a worker thread one piece at a time, each once libsoup has written the one before, so a
  // client that does not read holds one piece, not the file.
  void set_answer(SoupServerMessage* message, const HttpAnswer& answer);

 private:
  struct Connection;
  struct PartSender;

  LoopbackServer(SoupServer* server, GSocket* listening, int port, ConnectionLimits limits);
  Connection* connection_of(SoupServerMessage* message) const;
  void start_accepting();
  void stop_accepting();
  void rest_accepting();
  void adopt(GSocket* client);
  void forget(Connection* connection);
  void arm(Connection& connection, std::chrono::milliseconds after);
  void close_idle(Connection& connection);
  void progress(SoupServerMessage* message, bool answer_started);
  void untrack(SoupServerMessage* message);

  static gboolean on_incoming(GSocket*, GIOCondition, gpointer self);
  static gboolean on_rest_over(gpointer self);
  static gboolean on_timer(gpointer connection);
  static void on_stream_gone(gpointer connection, GObject* stream);
  static void on_request_read(SoupServer*, SoupServerMessage* message, gpointer self);
  static void on_wrote_headers(SoupServerMessage* message, gpointer self);
  static void on_wrote_body_data(SoupServerMessage* message, guint size, gpointer self);
  static void on_finished(SoupServerMessage* message, gpointer self);

  SoupServer* server_;
  GSocket* listening_;
  int port_;
  std::string host_;
  ConnectionLimits limits_;
  GSource* accepting_ = nullptr;  // while connections are taken
  GSource* resting_ = nullptr;    // after an accept error, until accepting starts again
  // By the remote address object handed to libsoup with the connection: a message names it.
  std::unordered_map<GSocketAddress*, std::unique_ptr<Connection>> connections_;
  std::unordered_set<SoupServerMessage*> messages_;  // with this server's handlers connected
};

// Sets the message's answer. Content-Length goes through libsoup's own setter, so that libsoup
// frames the body by it (a HEAD answer keeps the length of the body it does not send).
void write_answer(SoupServerMessage* message, int status, const HeaderList& headers, std::string_view body);

}  // namespace shell
