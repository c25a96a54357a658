#pragma once
// For the memory benchmarks (web/bench/desktop-memory.bench.mjs): the web processes of a web
// context load the benchmark's extension (collect_extension/), and on SIGUSR2 the page of a view is
// asked to collect its JavaScript garbage at once; the extension writes "collected" to the error
// stream when it has. Not SIGUSR1: the engine's JavaScript heap suspends threads with it in every
// process that runs JavaScript, the UI process too, and a handler of ours there deadlocks its collector.
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>

namespace bench {

// Before the context's first web process starts.
inline void load_collect_extension(WebKitWebContext* context) {
  webkit_web_context_set_web_extensions_directory(context, VG_COLLECT_EXTENSION_DIR);
}

inline void collect_on_signal(WebKitWebView* view) {
  g_unix_signal_add(
      SIGUSR2,
      [](gpointer data) -> gboolean {
        webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(data), webkit_user_message_new("collect", nullptr), nullptr,
                                             nullptr, nullptr);
        return G_SOURCE_CONTINUE;
      },
      view);
}

}  // namespace bench
