// Test equipment: the desktop program exactly as it is put together (shell, handlers, capability,
// content security policy, window `main`), but showing one of the test pages under pages/ instead of
// the studio. With files named on the command line the file dialog answers them at once; without,
// the real GTK dialogs are shown. It prints the loopback origin
// and every title the page sets, one line each, and lets the web view write the page's console
// messages (to the error stream), so a test script can follow the page.
// Usage: shell_harness PAGE [FILE...]   (PAGE is a folder under pages/ holding index.html)
#include <cstdio>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "program.hpp"

extern "C" void vg_shell_test_pages_register_resource(void);

namespace {

// Answers the file dialog with the files named on the command line; every other dialog is cancelled.
class ScriptedDialogs final : public app::DialogService {
 public:
  explicit ScriptedDialogs(std::vector<std::string> files) : files_(std::move(files)) {}
  std::optional<std::vector<std::string>> pick_files(const std::string&) override { return files_; }
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> save_file(const app::SaveDialog&) override { return std::nullopt; }
  std::optional<std::string> message(const app::MessageBox&) override { return std::nullopt; }

 private:
  std::vector<std::string> files_;
};

void print_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  std::printf("title: %s\n", title != nullptr ? title : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PAGE [FILE...]\n", argv[0]);
    return 2;
  }
  const std::string page = argv[1];
  vg_shell_test_pages_register_resource();

  program::Extras extras;
  if (argc > 2) extras.dialogs = std::make_shared<ScriptedDialogs>(std::vector<std::string>(argv + 2, argv + argc));
  extras.after_window = [](shell::Shell& shell) {
    std::printf("origin: %s\n", shell.loopback_origin().c_str());
    std::fflush(stdout);
    WebKitWebView* view = shell.web_view("main");
    g_signal_connect(view, "notify::title", G_CALLBACK(print_title), nullptr);
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  };
  program::run(
      [&page] {
        auto config = program::configuration();
        config.assets_resource = "/org/vantrel/graph/shelltest/" + page;
        return config;
      },
      std::move(extras));
}
