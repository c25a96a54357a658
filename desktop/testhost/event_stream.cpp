#include "event_stream.hpp"

#include <algorithm>
#include <string>

#include <libsoup/soup.h>

#include "main_loop.hpp"

namespace testhost {
namespace {

// A page sends nothing after its GET, so anything the connection has to read is its end (an
// EventSource closed, a page gone). libsoup reads nothing while it writes the stream and would see
// that end only at the next event's write; the stream is ended now, and libsoup closes the
// connection once the last chunk is out.
gboolean on_client_end(GSocket*, GIOCondition, gpointer data) {
  auto* message = static_cast<SoupServerMessage*>(data);
  soup_message_body_complete(soup_server_message_get_response_body(message));
  soup_server_message_unpause(message);
  return G_SOURCE_REMOVE;
}

}  // namespace

void EventStream::emit(std::string_view event, const nlohmann::json& payload) {
  // Compact JSON never holds a raw line break, so the message fits on one data line.
  const nlohmann::json message = {{"event", std::string(event)}, {"payload", payload}};
  std::string data = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  post_to_main([this, data = std::move(data)] {
    sent_ += 1;
    broadcast("id: " + std::to_string(sent_) + "\ndata: " + data + "\n\n");
  });
}

void EventStream::attach(SoupServerMessage* message, GSocket* client) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  soup_message_body_set_accumulate(body, FALSE);
  // The first message gets the headers out at once, so the page's EventSource opens now, and tells
  // the page how many events went before its stream.
  const std::string hello = "id: " + std::to_string(sent_) + "\ndata: {}\n\n";
  soup_message_body_append(body, SOUP_MEMORY_COPY, hello.data(), hello.size());
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(&EventStream::on_finished), this);
  GSource* hangup = g_socket_create_source(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
  g_source_set_callback(hangup, G_SOURCE_FUNC(on_client_end), message, nullptr);
  g_source_attach(hangup, nullptr);
  clients_.push_back(Client{message, hangup});
}

void EventStream::broadcast(const std::string& chunk) {
  // Writing can finish a message whose client has gone, which removes it from the list.
  for (const Client& client : std::vector(clients_)) {
    soup_message_body_append(soup_server_message_get_response_body(client.message), SOUP_MEMORY_COPY, chunk.data(),
                             chunk.size());
    soup_server_message_unpause(client.message);
  }
}

void EventStream::on_finished(SoupServerMessage* message, void* data) {
  auto& clients = static_cast<EventStream*>(data)->clients_;
  const auto found = std::ranges::find(clients, message, &Client::message);
  if (found == clients.end()) return;
  g_source_destroy(found->hangup);
  g_source_unref(found->hangup);
  clients.erase(found);
  g_signal_handlers_disconnect_by_data(message, data);
  g_object_unref(message);
}

}  // namespace testhost
