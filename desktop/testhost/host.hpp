#pragma once
// The test host's HTTP front door (libsoup 3 on the GLib main loop, 127.0.0.1 only):
//   POST /invoke/NAME            the real command layer; 200 + reply JSON, or 422 + message string,
//                                with a Server-Timing header: the time to read the arguments (parse)
//                                and the command's time up to its reply's text (command), and a
//                                Vantrel-Events-Sent header: the events sent before the reply
//   ANY  /graph-asset/S/T        the real attachment answer (status, headers, body)
//   GET  /events                 server-sent events, one numbered message per native event
//   POST /test/dialog            queue one dialog answer;  GET /test/dialogs: dialogs shown so far
//   POST /test/emit              emit {"event", "payload"} through the same event sink
//   POST /test/destroy-window    what the page's destroyWindow() calls; GET /test/window counts them
//   GET  /__vantrel-shell.js     the page-side shell object
//   GET  anything else           a file of the assets folder; HTML pages get the studio's content
//                                security policy and the shell script as the first thing in <head>
// It answers only requests whose Host is exactly 127.0.0.1:PORT and whose Origin, when present, is
// its own origin (403 otherwise), and a POST only with Content-Type application/json (415), so that
// no page of another origin on this machine can use its dialogs or commands.
// Attachment and page files are sent as the client reads them; connections are bounded and idle
// ones closed (see shell/soup_server.hpp).
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/commands.hpp"
#include "event_stream.hpp"
#include "scripted_dialogs.hpp"
#include "soup_server.hpp"
#include "static_files.hpp"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GHashTable GHashTable;

namespace testhost {

class Host {
 public:
  // `assets` must be a canonical folder path.
  Host(std::shared_ptr<app::NativeState> state, std::filesystem::path assets);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and answers the origin, "http://127.0.0.1:PORT".
  std::expected<std::string, std::string> listen(int port);

 private:
  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* data);
  void route(SoupServerMessage* message, const std::string& method, const std::string& path);
  void invoke(SoupServerMessage* message, const std::string& name);
  void graph_asset(SoupServerMessage* message, const std::string& method, const std::string& rest);
  void page_file(SoupServerMessage* message, const std::string& method, const std::string& path);

  std::shared_ptr<app::BlockingPool> pool_;
  std::shared_ptr<ScriptedDialogs> dialogs_;
  std::shared_ptr<EventStream> events_;
  std::shared_ptr<app::NativeState> state_;
  app::CommandLayer commands_;
  std::filesystem::path assets_;
  std::shared_ptr<PageCache> pages_ = std::make_shared<PageCache>();
  std::string origin_;
  int destroy_calls_ = 0;
  std::unique_ptr<shell::LoopbackServer> server_;
};

}  // namespace testhost
