#pragma once
// Running a piece of work on the host's GLib main loop from any thread. libsoup's server and the
// per-connection state live there; command replies, attachment answers and events arrive on pool
// threads and are handed over through this.
#include <functional>
#include <memory>

#include <glib.h>

namespace testhost {

// Queued, never run inline, so a reply given while a request handler is still running is written
// only after the handler has returned.
inline void post_to_main(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace testhost
