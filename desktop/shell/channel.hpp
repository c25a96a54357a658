#pragma once
// The command channel of one web view: a script message handler with reply, and the page-side shell
// object injected at document start (page_shell.js). Every message is checked before it reaches
// anything: it must carry the channel key (only the main frame's injected object knows it), come
// while the web view shows the application origin, from a window the capability names, and name a
// command or shell service the capability allows. Commands go to the program's handler; the shell
// services (listen, unlisten, emit, emit_to, destroy_window) are answered here. Native events reach
// the page by evaluating a call of the injected object's delivery function.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace shell {

// What the channel asks of the shell for the services it answers.
class ChannelHost {
 public:
  virtual ~ChannelHost() = default;
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  virtual void emit_to(std::string_view target, std::string_view event, const nlohmann::json& payload) = 0;
  virtual void destroy_window(std::string_view label) = 0;
};

class Channel {
 public:
  // Registers the handler and the page-side object on `manager`, before the web view loads.
  Channel(WebKitUserContentManager* manager, std::string window_label, const Capability& capability,
          CommandHandler commands, ChannelHost& host, std::string_view attachment_origin);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // The web view whose page the channel serves (set once it exists).
  void attach(WebKitWebView* view);
  // The page was replaced: its listeners are gone.
  void page_replaced();
  // Delivers an event to the page when it listens for it. Main thread only.
  void deliver(std::string_view event, const nlohmann::json& payload);

  // One message from the page (a JSON text); the answer goes to `answer` exactly once, maybe later
  // and from another thread.
  void receive(std::string_view text, std::function<void(CommandResult)> answer);

 private:
  void service(std::string_view name, const nlohmann::json& message, std::function<void(CommandResult)> answer);
  bool from_application_page() const;

  WebKitUserContentManager* manager_;
  WebKitWebView* view_ = nullptr;
  std::string label_;
  const Capability& capability_;
  CommandHandler commands_;
  ChannelHost& host_;
  std::string key_;
  unsigned long signal_ = 0;
  std::map<std::string, std::set<long long>, std::less<>> listeners_;
};

// The handler name under which the page-side object posts its messages.
inline constexpr const char* channel_handler_name = "vantrelShell";

}  // namespace shell
