#include "program.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <glib.h>

#include "app/attachments.hpp"
#include "app/blocking_pool.hpp"
#include "app/commands.hpp"
#include "app/config.hpp"
#include "example/example.hpp"
#include "example_files/example_files.hpp"
#include "navigation/guard.hpp"
#include "web_assets.hpp"
#include "window_fit.hpp"

namespace {

constexpr std::string_view close_requested_event = "native-close-requested";

// What the handlers share: made before the shell, filled in by the setup step.
struct Program {
  std::shared_ptr<app::BlockingPool> pool = std::make_shared<app::BlockingPool>();
  std::shared_ptr<app::NativeState> state;
  std::unique_ptr<app::CommandLayer> commands;
};

shell::WindowConfig main_window() {
  const auto& entry = app::config::main_window;
  return {std::string(entry.label), std::string(entry.page), std::string(entry.title), entry.width, entry.height,
          entry.min_width, entry.min_height};
}

}  // namespace

shell::Config program::configuration() {
  shell::Config config;
  config.product_name = app::config::product_name;
  config.identifier = app::config::identifier;
  config.windows = {main_window()};
  config.assets_resource = std::string(embedded::web_assets_resource);
  config.content_security_policy = [](std::string_view origin) { return app::config::content_security_policy(origin); };
  config.capability = {"editor", {std::string(app::config::main_window.label)}, app::config::editor_allows_command,
                       app::config::editor_allows_service};
  return config;
}

namespace {

// Attachment requests, from the graph-asset scheme and from the loopback listener alike: each one
// becomes a job of its own on the blocking pool; the main thread only hands it over. The built-in
// example's files are answered here too, from the bytes embedded in the program (unpacked on the
// pool as well), so that its audio and video play before the example is first saved. For the
// listener (`streamed`) a stored file's body stays in the file and goes out as the client reads it.
shell::SchemeHandler attachment_handler(Program& program, bool streamed) {
  return [&program, streamed](shell::HttpRequest request, shell::Responder respond) {
    auto state = program.state;
    if (!state) return respond({404, {}, {}});
    program.pool->submit([state, streamed, request = std::move(request), respond = std::move(respond)] {
      // Every failure, an unexpected one included, already is a 404 answer.
      const media::Request asked{request.method, request.headers};
      auto answer = example_files::is_example_file_path(request.path) ? example_files::response(request.path, asked)
                    : streamed ? app::attachment_file_response(*state, request.path, asked)
                               : app::attachment_response(*state, request.path, asked);
      respond({answer.status, std::move(answer.headers), std::move(answer.body), std::move(answer.file)});
    });
  };
}

// The close button, the menu's Close Window and its shortcut: held back and left to the page.
shell::Verdict on_window_event(shell::Shell& shell, std::string_view, shell::WindowEvent event) {
  if (event != shell::WindowEvent::CloseRequested) return shell::Verdict::Proceed;
  shell.emit(close_requested_event, nullptr);
  return shell::Verdict::HoldBack;
}

// Quit (menu or shortcut) while `main` exists goes the same way; once the page has destroyed the
// window, the exit goes through and the program ends with status 0. So does a quit while the page
// has stopped: no page is there to hold edits or to answer.
shell::Verdict on_run_event(shell::Shell& shell, shell::RunEvent event) {
  if (event != shell::RunEvent::ExitRequested) return shell::Verdict::Proceed;
  if (!shell.page_alive(app::config::main_window.label)) return shell::Verdict::Proceed;
  shell.emit(close_requested_event, nullptr);
  return shell::Verdict::HoldBack;
}

std::optional<std::string> builtin_head(std::string_view path) {
  const auto file = example::demo_asset(path);
  if (!file) return std::nullopt;
  const auto bytes = file->bytes().first(std::min<std::size_t>(file->bytes().size(), 8));
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::expected<void, std::string> setup(Program& program, shell::Shell& shell, const program::Extras& extras) {
  const char* data = g_get_user_data_dir();
  if (data == nullptr || *data == '\0') return std::unexpected(std::string("unknown path"));
  const auto root = std::filesystem::path(data) / app::config::identifier / app::config::library_folder;

  auto state = app::open_native_state(root);
  if (!state) return std::unexpected(state.error());
  program.state = *state;
  program.commands = std::make_unique<app::CommandLayer>(
      program.state, extras.dialogs ? extras.dialogs : shell.dialogs(), shell.events(), program.pool);
  // The graph to start with is settled while the page loads (on a first start that seeds the
  // built-in example, whose files are written and synced), so the page's restore finds it done. Its
  // answer is not kept: the restore asks again, and meets and reports any failure itself.
  program.pool->submit([store = program.state->store] {
    try {
      if (auto library = store->lock()) (void)(*library)->startup_id();
    } catch (...) {
      // As with any library step that throws, the lock is left poisoned; the restore reports it.
    }
  });

  // The shipped program has no development server, so the guard has no base.
  const auto app = navigation::parse_url(std::string(shell::app_origin) + "/");
  const auto attachments = navigation::parse_url(shell.loopback_origin());
  if (!app || !attachments || !attachments->port) return std::unexpected(std::string("no attachment listener"));
  navigation::Policy policy{*app, *attachments->port, std::nullopt, builtin_head};
  const auto& entry = shell.config().windows.front();
  auto window = shell.build_window(
      entry, [policy = std::move(policy)](std::string_view url) { return navigation::allowed_navigation(url, policy); });
  if (!window) return std::unexpected(window.error());
  if (auto fitted = window_layout::fit_initial_window(*window, entry); !fitted) return fitted;
  if (extras.after_window) extras.after_window(shell);
  return shell.show_window(entry.label);
}

}  // namespace

namespace program {

void run(const std::function<shell::Config()>& configure, Extras extras) {
  auto program = std::make_shared<Program>();
  shell::Builder builder;
  builder.plugin_dialogs();
  builder.on_window_event(on_window_event);
  builder.setup([program, extras = std::move(extras)](shell::Shell& shell) { return setup(*program, shell, extras); });
  builder.uri_scheme("graph-asset", attachment_handler(*program, false));
  builder.loopback(attachment_handler(*program, true));
  builder.invoke_handler([program](std::string_view name, nlohmann::json args, shell::CommandReply reply) {
    return program->commands != nullptr && program->commands->dispatch(name, std::move(args), std::move(reply));
  });
  auto shell = builder.build(configure());
  if (!shell) {
    std::fprintf(stderr, "Could not initialize %s: %s\n", app::config::product_name.data(), shell.error().c_str());
    std::exit(101);
  }
  (*shell)->run(on_run_event);
}

}  // namespace program
