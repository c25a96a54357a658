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

namespace testhost {

class EventStream : public app::EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;

  // Main loop only: turns the request into an open event stream that stays until the client goes.
  void attach(SoupServerMessage* message);

 private:
  void broadcast(const std::string& chunk);
  static void on_finished(SoupServerMessage* message, void* data);

  std::vector<SoupServerMessage*> clients_;  // each holds a reference
};

}  // namespace testhost
