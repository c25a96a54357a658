// graph-testhost --root DIR --assets DIR [--port N]
// Opens the project library at DIR (a test's temporary root), serves the command layer, attachment
// answers, events and the pages of --assets on 127.0.0.1 (port 0 or absent: any free port), writes
// "listening on http://127.0.0.1:PORT" as its first line and serves until it is ended.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <glib-unix.h>

#include "app/commands.hpp"
#include "host.hpp"
#include "soup_server.hpp"

namespace {

int usage(const std::string& problem) {
  std::fprintf(stderr, "graph-testhost: %s\nusage: graph-testhost --root DIR --assets DIR [--port N]\n", problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string assets;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return usage("missing value for " + std::string(option));
    const std::string value = argv[++i];
    if (option == "--root") {
      root = value;
    } else if (option == "--assets") {
      assets = value;
    } else if (option == "--port") {
      try {
        port = std::stoi(value);
      } catch (...) {
        port = -1;
      }
      if (port < 0 || port > 65535) return usage("invalid port " + value);
    } else {
      return usage("unknown option " + std::string(option));
    }
  }
  if (root.empty() || assets.empty()) return usage("--root and --assets are required");
  shell::raise_descriptor_limit();

  std::error_code error;
  const std::filesystem::path assets_folder = std::filesystem::canonical(assets, error);
  if (error || !std::filesystem::is_directory(assets_folder)) return usage("no assets folder at " + assets);

  auto state = app::open_native_state(root);
  if (!state) {
    std::fprintf(stderr, "graph-testhost: %s\n", state.error().c_str());
    return 1;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    testhost::Host host(*state, assets_folder);
    auto origin = host.listen(port);
    if (!origin) {
      std::fprintf(stderr, "graph-testhost: %s\n", origin.error().c_str());
      return 1;
    }
    std::printf("listening on %s\n", origin->c_str());
    std::fflush(stdout);

    // Ending by a signal goes through the destructors, so the library lock is released in order.
    const auto quit = +[](gpointer data) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(data));
      return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return 0;
}
