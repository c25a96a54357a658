#pragma once
// The desktop shell: a small, generic GTK 3 + WebKitGTK layer that the program configures and runs.
// A `Builder` collects the program's handlers (setup step, window events, custom URI schemes, a
// loopback listener, commands, the dialog plug-in); `build` makes the shell from a configuration:
// GTK, the web context with the application scheme that serves the embedded assets under the
// content security policy, and the listener. The setup step then builds windows (a menu bar and one
// web view each, with the command channel checked against the configuration's one capability).
// Close and exit requests go to the program's handlers, which may hold them back; while a window's
// page has stopped, its close requests close it at once. The page's script dialogs and downloads
// are answered by the shell's own GTK dialogs.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services.hpp"
#include "http.hpp"
#include "json_output/json_output.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace shell {

// What the page of a window may call: commands of the program and the shell's own services.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // labels of the windows whose page may use the channel
  std::function<bool(std::string_view)> allows_command;
  std::function<bool(std::string_view)> allows_service;
};

struct WindowConfig {
  std::string label;
  std::string page;  // path of the page among the embedded assets, e.g. "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;   // logical pixels; 0: none
  int min_height = 0;
};

struct Config {
  std::string product_name;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string assets_resource;  // GResource path under which the embedded assets are registered
  // Built once the loopback listener has its port: the policy sent with every application page.
  std::function<std::string(std::string_view loopback_origin)> content_security_policy;
  Capability capability;
};

// The same type as the command layer's result, so a reply reaches the page as the command made it: its
// keys in their order, and a reply written as text (an opened graph) never turned back into a tree.
using CommandResult = std::expected<json_output::Value, std::string>;
using CommandReply = std::function<void(CommandResult)>;  // any thread, exactly once
// Called on the main thread; false when the name is no command of the program.
// The handler takes the arguments over: a save carries the whole graph, so it is moved, not copied.
using CommandHandler = std::function<bool(std::string_view name, nlohmann::json args, CommandReply)>;

enum class WindowEvent { CloseRequested };
enum class RunEvent { ExitRequested };
enum class Verdict { Proceed, HoldBack };

class Shell;
using WindowEventHandler = std::function<Verdict(Shell&, std::string_view label, WindowEvent)>;
using RunEventHandler = std::function<Verdict(Shell&, RunEvent)>;
using SetupHook = std::function<std::expected<void, std::string>(Shell&)>;
// Given the URL of a navigation (of the page or of a frame in it): allow or refuse.
using NavigationGuard = std::function<bool(std::string_view url)>;

// The application scheme's origin: the page and its own files are served from here.
inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";

class Builder {
 public:
  Builder& plugin_dialogs();
  Builder& on_window_event(WindowEventHandler handler);
  Builder& setup(SetupHook hook);
  Builder& uri_scheme(std::string name, SchemeHandler handler);
  // Serves `handler` on a loopback HTTP listener at 127.0.0.1 on a port chosen at start-up; a
  // request whose Host header is not exactly that address and port is refused.
  Builder& loopback(SchemeHandler handler);
  Builder& invoke_handler(CommandHandler handler);

  // Initialises GTK, the web context and the listener. The message tells what failed.
  std::expected<std::unique_ptr<Shell>, std::string> build(Config config);

 private:
  friend class Shell;
  bool dialogs_ = false;
  WindowEventHandler window_events_;
  SetupHook setup_;
  std::vector<std::pair<std::string, SchemeHandler>> schemes_;
  SchemeHandler loopback_;
  CommandHandler commands_;
};

class Shell {
 public:
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the main loop; the setup step runs at its first turn. Ends the process: with status 101
  // and the setup step's message when it fails, with status 0 when an exit request goes through.
  [[noreturn]] void run(RunEventHandler handler);

  const Config& config() const;
  // The dialog plug-in (null without it) and the event emitter, both usable from any thread.
  std::shared_ptr<app::DialogService> dialogs() const;
  std::shared_ptr<app::EventSink> events() const;
  // "http://127.0.0.1:PORT", or empty without a listener.
  const std::string& loopback_origin() const;

  // Emits an event to every listener of every window's page; from any thread.
  void emit(std::string_view event, const nlohmann::json& payload);
  // Builds a window, not yet shown: its menu bar and its web view, which starts loading the page.
  // Every navigation of the view (page or frame) is put to `guard`; every new window is refused.
  std::expected<GtkWindow*, std::string> build_window(const WindowConfig& window, NavigationGuard guard);
  std::expected<void, std::string> show_window(std::string_view label);
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  // Whether the window's page has a live process: false once it stopped, until it is loaded again.
  bool page_alive(std::string_view label) const;
  // Destroys a window without a close request.
  void destroy_window(std::string_view label);
  // The application's quit: goes to the run-event handler, which may hold it back.
  void request_exit();

  struct Impl;

 private:
  friend class Builder;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
