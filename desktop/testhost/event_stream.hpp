#pragma once
// The event sink of the test host: every native event goes to every open GET /events stream as one
// server-sent message, "id: N" (the events sent so far, this one included) and
// "data: {"event": NAME, "payload": PAYLOAD}". Events may be emitted from any thread; the streams
// are written on the main loop, in the order the events were emitted. A new stream starts with
// "id: N" and "data: {}", so its page knows where the count stands. The count lets the page shell
// hold a command reply until every event sent before it has arrived: in the desktop program both
// travel one channel in order, here they take two connections.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSource GSource;
typedef struct _GSocket GSocket;

namespace testhost {

class EventStream : public app::EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;

  // Main loop only: turns the request into an open event stream that stays until the client goes;
  // `client` is the socket of the message's connection.
  void attach(SoupServerMessage* message, GSocket* client);

  // Main loop only: the events written to the streams so far.
  std::uint64_t sent() const { return sent_; }

 private:
  struct Client {
    SoupServerMessage* message;  // a reference held until the stream is finished
    GSource* hangup;             // watches the connection for the client's end
  };

  void broadcast(const std::string& chunk);
  static void on_finished(SoupServerMessage* message, void* data);

  std::vector<Client> clients_;
  std::uint64_t sent_ = 0;
};

}  // namespace testhost
