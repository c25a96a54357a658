#pragma once
// The event sink of the test host: every native event goes to every open GET /events stream as one
// server-sent event, "event: NAME" and "data: PAYLOAD-JSON". Events may be emitted from any thread;
// the streams are written on the main loop, in the order the events were emitted.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GSource GSource;

namespace testhost {

class EventStream : public app::EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;

  // Main loop only: turns the request into an open event stream that stays until the client goes.
  void attach(SoupServerMessage* message);

 private:
  struct Client {
    SoupServerMessage* message;  // a reference held until the stream is finished
    GSource* hangup;             // watches the connection for the client's end
  };

  void broadcast(const std::string& chunk);
  static void on_finished(SoupServerMessage* message, void* data);

  std::vector<Client> clients_;
};

}  // namespace testhost
