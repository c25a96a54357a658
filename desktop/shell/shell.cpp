#include "shell.hpp"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "assets.hpp"
#include "channel.hpp"
#include "dialogs.hpp"
#include "loopback.hpp"
#include "main_thread.hpp"
#include "menu.hpp"
#include "soup_headers.hpp"
#include "web_engine.hpp"
#include "window_icon.hpp"

namespace shell {
namespace {

// The process ends here, with whatever jobs still run: nothing is left to save at exit, every save
// being complete when its command has replied.
[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

HttpRequest scheme_request(WebKitURISchemeRequest* request) {
  HttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method != nullptr ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  out.path = path != nullptr ? path : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    out.headers = header_list(headers);
  return out;
}

void finish_scheme_request(WebKitURISchemeRequest* request, const HttpAnswer& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  write_headers(headers, answer.headers);
  for (const auto& [name, value] : answer.headers)
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// WebKit's PDF viewer, shown in a frame of the page, has its own Save buttons, which cannot work
// here: the viewer's frame is not allowed to navigate the document frame around it to the file.
// The program shows no button that it cannot serve.
void hide_pdf_save_buttons(WebKitUserContentManager* manager) {
  const char* const viewer[] = {"webkit-pdfjs-viewer://*/*", nullptr};
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new("#download, #secondaryDownload { display: none !important; }",
                                  WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, viewer, nullptr);
  webkit_user_content_manager_add_style_sheet(manager, sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace

struct Shell::Impl final : ChannelHost {
  struct Window {
    Impl* shell = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* menu_bar = nullptr;
    std::unique_ptr<Channel> channel;
    NavigationGuard guard;
    MenuActions actions;
    std::string page_url;
    // False from the moment the page's process stops until the page is loaded again.
    bool page_alive = true;
    GtkWidget* stopped_message = nullptr;
  };

  class Events final : public app::EventSink {
   public:
    explicit Events(Impl& shell) : shell_(shell) {}
    void emit(std::string_view event, const nlohmann::json& payload) override { shell_.emit(event, payload); }

   private:
    Impl& shell_;
  };

  Shell* owner = nullptr;
  Config config;
  Builder handlers;
  std::shared_ptr<GtkDialogs> dialogs;
  std::shared_ptr<Events> events;
  std::unique_ptr<LoopbackListener> listener;
  std::string loopback_origin;
  std::string content_security_policy;
  std::vector<std::unique_ptr<Window>> windows;
  RunEventHandler run_events;
  bool running = false;

  Window* find(std::string_view label) const {
    const auto found = std::ranges::find_if(windows, [label](const auto& window) { return window->label == label; });
    return found != windows.end() ? found->get() : nullptr;
  }

  void emit(std::string_view event, const nlohmann::json& payload) override {
    on_main_thread([this, event = std::string(event), payload] {
      for (const auto& window : windows) window->channel->deliver(event, payload);
    });
  }

  void emit_to(std::string_view target, std::string_view event, const nlohmann::json& payload) override {
    on_main_thread([this, target = std::string(target), event = std::string(event), payload] {
      if (Window* window = find(target)) window->channel->deliver(event, payload);
    });
  }

  void destroy_window(std::string_view label) override {
    if (Window* window = find(label)) gtk_widget_destroy(GTK_WIDGET(window->window));
  }

  void request_exit() {
    const Verdict verdict = run_events ? run_events(*owner, RunEvent::ExitRequested) : Verdict::Proceed;
    if (verdict == Verdict::Proceed && running) gtk_main_quit();
  }

  // The application scheme: the embedded assets, every answer carrying the page's policy.
  static void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    HttpAnswer answer = asset_answer(self->config.assets_resource, scheme_request(request).path);
    answer.headers.emplace_back("Content-Security-Policy", self->content_security_policy);
    finish_scheme_request(request, answer);
  }

  // A custom scheme of the program: handed over at once, answered whenever the handler is done.
  static void on_custom_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& handler = *static_cast<const SchemeHandler*>(data);
    g_object_ref(request);
    handler(scheme_request(request), [request](HttpAnswer answer) {
      on_main_thread([request, answer = std::move(answer)] {
        finish_scheme_request(request, answer);
        g_object_unref(request);
      });
    });
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    // Without a page there is nothing that could hold edits, nor anyone to ask: the window goes.
    if (!window->page_alive) return FALSE;
    const auto& handler = window->shell->handlers.window_events_;
    if (!handler) return FALSE;
    return handler(*window->shell->owner, window->label, WindowEvent::CloseRequested) == Verdict::HoldBack;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    Impl* self = window->shell;
    std::erase_if(self->windows, [window](const auto& entry) { return entry.get() == window; });
    if (self->windows.empty()) self->request_exit();
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* window = static_cast<Window*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || !window->guard || !window->guard(uri)) {
          webkit_policy_decision_ignore(decision);
        } else if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                   !std::string_view(uri).starts_with(std::string(app_origin) + "/")) {
          // A clicked link to an attachment file (an attachment's "Save copy") would show the file
          // in place of the page: it is saved where the native save dialog says instead.
          webkit_policy_decision_download(decision);
        } else {
          webkit_policy_decision_use(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Every request for a new window is refused: no window is made and the URL goes nowhere.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* window = static_cast<Window*>(data);
    window->channel->page_replaced();
    window->page_alive = true;
  }

  // The page's process ended (it crashed, or ran out of memory): the window would show its last
  // frame for good. The user is told, and answering loads the page again, which restores the last
  // saved graph as at start-up. Until then close requests close the window at once.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* window = static_cast<Window*>(data);
    window->page_alive = false;
    window->channel->page_replaced();
    // A page that held full screen is gone without leaving it: the window leaves it for the page.
    if (!gtk_widget_get_visible(window->menu_bar)) {
      gtk_window_unfullscreen(window->window);
      gtk_widget_show(window->menu_bar);
    }
    if (window->stopped_message != nullptr) return;
    window->stopped_message =
        show_page_stopped(window->window, window->shell->config.product_name, [window] {
          window->stopped_message = nullptr;
          webkit_web_view_load_uri(window->view, window->page_url.c_str());
        });
  }

  // While the page holds full screen (a video that a presentation opens, the PDF viewer's Full
  // screen) the window shows the page alone: the menu bar above it would push the picture down by
  // its height and cut off its bottom edge, where a video's controls are. Leaving full screen brings
  // the menu bar back. WebKit makes the window full screen itself.
  static gboolean on_enter_fullscreen(WebKitWebView*, gpointer data) {
    gtk_widget_hide(static_cast<Window*>(data)->menu_bar);
    return FALSE;
  }

  static gboolean on_leave_fullscreen(WebKitWebView*, gpointer data) {
    gtk_widget_show(static_cast<Window*>(data)->menu_bar);
    return FALSE;
  }

  // The page's alert, confirm, prompt and leave-page question, as the program's own dialogs.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* window = static_cast<Window*>(data);
    answer_script_dialog(window->window, window->shell->config.product_name, dialog);
    return TRUE;
  }

  // Escape while the focus is inside a frame of the page (the PDF viewer's document) goes to that
  // frame's document only, which the page cannot listen to. The key still goes there as usual, and
  // the page also gets it as a keydown on the frame's element, as if pressed on the frame.
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    constexpr auto modifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK;
    if (event->keyval != GDK_KEY_Escape || (event->state & modifiers) != 0) return FALSE;
    auto* window = static_cast<Window*>(data);
    if (!window->page_alive) return FALSE;
    static constexpr const char* tell_page =
        "(() => { const frame = document.activeElement;"
        " if (frame instanceof HTMLIFrameElement) frame.dispatchEvent(new KeyboardEvent('keydown',"
        " { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true, composed: true })); })();";
    webkit_web_view_evaluate_javascript(window->view, tell_page, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return FALSE;
  }

  // A download the page starts (a link with a download name) goes where the native save dialog says.
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  }

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GtkWindow* parent = nullptr;
    for (const auto& window : self->windows)
      if (window->view == webkit_download_get_web_view(download)) parent = window->window;
    choose_download_destination(parent, self->config.product_name, download, suggested_name != nullptr ? suggested_name : "");
    return TRUE;  // answered when the dialog is
  }
};

// ---- Builder ----

Builder& Builder::plugin_dialogs() {
  dialogs_ = true;
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_events_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::uri_scheme(std::string name, SchemeHandler handler) {
  schemes_.emplace_back(std::move(name), std::move(handler));
  return *this;
}

Builder& Builder::loopback(SchemeHandler handler) {
  loopback_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

std::expected<std::unique_ptr<Shell>, std::string> Builder::build(Config config) {
  // The identifier names the program to GLib, so WebKit keeps its own data beside the library.
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  // It is also the windows' class (WM_CLASS), as the installed desktop entry's StartupWMClass says,
  // so docks group the running window with its entry. GDK's start-up sets the class to the name with
  // its first letter in capitals, so this comes after it.
  gdk_set_program_class(config.identifier.c_str());
  choose_painting();
  adopt_main_thread();

  auto impl = std::make_unique<Shell::Impl>();
  impl->config = std::move(config);
  impl->handlers = std::move(*this);
  if (impl->handlers.loopback_) {
    auto listener = LoopbackListener::start(impl->handlers.loopback_);
    if (!listener) return std::unexpected(listener.error());
    impl->listener = std::move(*listener);
    impl->loopback_origin = impl->listener->origin();
  }
  impl->content_security_policy =
      impl->config.content_security_policy ? impl->config.content_security_policy(impl->loopback_origin) : "";

  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the page is a secure context (crypto.randomUUID), and it may load the custom schemes.
  const auto register_scheme = [&](const std::string& name, WebKitURISchemeRequestCallback callback, gpointer data) {
    webkit_web_context_register_uri_scheme(context, name.c_str(), callback, data, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  };
  register_scheme(std::string(app_scheme), &Shell::Impl::on_app_request, impl.get());
  g_signal_connect(context, "download-started", G_CALLBACK(&Shell::Impl::on_download_started), impl.get());
  for (auto& [name, handler] : impl->handlers.schemes_)
    register_scheme(name, &Shell::Impl::on_custom_request, &handler);

  auto shell = std::unique_ptr<Shell>(new Shell(std::move(impl)));
  Shell::Impl& built = *shell->impl_;
  built.owner = shell.get();
  built.events = std::make_shared<Shell::Impl::Events>(built);
  if (built.handlers.dialogs_) {
    built.dialogs = std::make_shared<GtkDialogs>([&built]() -> GtkWindow* {
      return built.windows.empty() ? nullptr : built.windows.front()->window;
    });
  }
  return shell;
}

// ---- Shell ----

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shell::~Shell() = default;

const Config& Shell::config() const { return impl_->config; }
std::shared_ptr<app::DialogService> Shell::dialogs() const { return impl_->dialogs; }
std::shared_ptr<app::EventSink> Shell::events() const { return impl_->events; }
const std::string& Shell::loopback_origin() const { return impl_->loopback_origin; }

void Shell::emit(std::string_view event, const nlohmann::json& payload) { impl_->emit(event, payload); }

GtkWindow* Shell::window(std::string_view label) const {
  const auto* window = impl_->find(label);
  return window != nullptr ? window->window : nullptr;
}

WebKitWebView* Shell::web_view(std::string_view label) const {
  const auto* window = impl_->find(label);
  return window != nullptr ? window->view : nullptr;
}

void Shell::destroy_window(std::string_view label) { impl_->destroy_window(label); }

bool Shell::page_alive(std::string_view label) const {
  const auto* window = impl_->find(label);
  return window != nullptr && window->page_alive;
}

void Shell::request_exit() { impl_->request_exit(); }

std::expected<GtkWindow*, std::string> Shell::build_window(const WindowConfig& entry, NavigationGuard guard) {
  if (impl_->find(entry.label) != nullptr) return std::unexpected("a window labelled " + entry.label + " already exists");
  auto record = std::make_unique<Impl::Window>();
  Impl::Window& window = *record;
  window.shell = impl_.get();
  window.label = entry.label;
  window.guard = std::move(guard);
  window.actions.close_window = [&window] { gtk_window_close(window.window); };
  window.actions.quit = [this] { request_exit(); };

  window.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window.window, entry.title.c_str());
  gtk_window_set_default_size(window.window, entry.width, entry.height);
  if (entry.min_width > 0 || entry.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = entry.min_width;
    hints.min_height = entry.min_height;
    gtk_window_set_geometry_hints(window.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  GList* icons = nullptr;
  for (const int size : {128, 64, 48, 32}) icons = g_list_append(icons, draw_window_icon(size));
  gtk_window_set_icon_list(window.window, icons);
  g_list_free_full(icons, g_object_unref);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  hide_pdf_save_buttons(manager);
  window.channel = std::make_unique<Channel>(manager, entry.label, impl_->config.capability, impl_->handlers.commands_,
                                             *impl_, impl_->loopback_origin);
  window.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  g_object_unref(manager);
  settle_painting(window.view);
  window.channel->attach(window.view);
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), &window);
  g_signal_connect(window.view, "create", G_CALLBACK(Impl::on_create), &window);
  g_signal_connect(window.view, "load-changed", G_CALLBACK(Impl::on_load_changed), &window);
  g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(Impl::on_web_process_terminated), &window);
  g_signal_connect(window.view, "script-dialog", G_CALLBACK(Impl::on_script_dialog), &window);
  g_signal_connect(window.view, "key-press-event", G_CALLBACK(Impl::on_key_press), &window);
  g_signal_connect(window.view, "enter-fullscreen", G_CALLBACK(Impl::on_enter_fullscreen), &window);
  g_signal_connect(window.view, "leave-fullscreen", G_CALLBACK(Impl::on_leave_fullscreen), &window);

  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window.window, accelerators);
  g_object_unref(accelerators);
  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  window.menu_bar = build_menu_bar(accelerators, window.view, window.actions);
  gtk_box_pack_start(GTK_BOX(layout), window.menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(window.view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window.window), layout);
  gtk_widget_show_all(layout);

  g_signal_connect(window.window, "delete-event", G_CALLBACK(Impl::on_delete), &window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(Impl::on_destroy), &window);

  window.page_url = std::string(app_origin) + "/" + entry.page;
  webkit_web_view_load_uri(window.view, window.page_url.c_str());
  impl_->windows.push_back(std::move(record));
  return window.window;
}

std::expected<void, std::string> Shell::show_window(std::string_view label) {
  GtkWindow* shown = window(label);
  if (shown == nullptr) return std::unexpected("no window labelled " + std::string(label));
  gtk_widget_show(GTK_WIDGET(shown));
  return {};
}

void Shell::run(RunEventHandler handler) {
  impl_->run_events = std::move(handler);
  later_on_main_thread([this] {
    if (!impl_->handlers.setup_) return;
    if (auto done = impl_->handlers.setup_(*this); !done) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", done.error().c_str());
      end_process(101);
    }
  });
  impl_->running = true;
  gtk_main();
  end_process(0);
}

}  // namespace shell
