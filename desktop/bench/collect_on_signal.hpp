#pragma once
// For the memory benchmarks (web/bench/desktop-memory.bench.mjs): on SIGUSR1 the web processes of
// the web context `context` collect their JavaScript garbage at once, so that a benchmark can read
// what stays alive after a collection. The request goes out from the main loop; the web process
// collects on its own thread a moment later.
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>

namespace bench {

inline void collect_on_signal(WebKitWebContext* context) {
  g_unix_signal_add(
      SIGUSR1,
      [](gpointer data) -> gboolean {
        webkit_web_context_garbage_collect_javascript_objects(WEBKIT_WEB_CONTEXT(data));
        return G_SOURCE_CONTINUE;
      },
      context);
}

}  // namespace bench
