// A minimal GTK 3 + WebKitGTK 4.1 window for the desktop benchmarks: one web view with default
// settings but painting the way the program's do, showing one URL (or file), so that a page can be
// measured in the same web engine as the program without the program around it. Prints the
// milliseconds since its own start (process clock read at the top of main) at each step of the
// load: window-shown, load-started, load-committed, load-finished, one line each, e.g.
// "load-finished 412.3". On SIGUSR2 its web process collects its JavaScript garbage, as the
// memory benchmark's copy of the program does (collect_on_signal.hpp).
//
//   bare_webview URL|FILE [WIDTHxHEIGHT]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "collect_on_signal.hpp"
#include "web_engine.hpp"

namespace {

const auto started = std::chrono::steady_clock::now();

void mark(const char* what) {
  const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - started;
  std::printf("%s %.1f\n", what, since.count());
  std::fflush(stdout);
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) mark("load-started");
  if (event == WEBKIT_LOAD_COMMITTED) mark("load-committed");
  if (event == WEBKIT_LOAD_FINISHED) mark("load-finished");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL|FILE [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  int width = 1440;
  int height = 900;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "size must read WIDTHxHEIGHT, not %s\n", argv[2]);
    return 2;
  }
  gtk_init(&argc, &argv);
  shell::choose_painting();
  std::string uri = argv[1];
  if (uri.find("://") == std::string::npos) {
    GFile* file = g_file_new_for_commandline_arg(argv[1]);
    char* converted = g_file_get_uri(file);
    uri = converted;
    g_free(converted);
    g_object_unref(file);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  bench::load_collect_extension(webkit_web_context_get_default());
  GtkWidget* view = webkit_web_view_new();
  shell::settle_painting(WEBKIT_WEB_VIEW(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  gtk_widget_show_all(window);
  bench::collect_on_signal(WEBKIT_WEB_VIEW(view));
  mark("window-shown");
  gtk_main();
  return 0;
}
