#pragma once
// The Vantrel Graph desktop program on top of the shell, in the order it is put together: the dialog
// plug-in, the window-event handler, the setup step, the graph-asset scheme (and the loopback
// listener that serves the same answers to the media player; both also answer the built-in
// example's files under /builtin/), the command handler, the
// configuration, the shell build and the event loop. At the loop's first turn the setup step opens
// the project library in the per-user data folder (taking its lock), makes the shared native state
// and the command layer, starts settling the graph to open first (seeding the built-in example on a
// first start) while the page loads, and builds, fits and shows the one window `main`. Close and quit requests
// become the page's "native-close-requested" event: the studio decides, and destroys the window
// when it agrees; the program then ends with status 0. Start-up failures end it with status 101.
#include <functional>
#include <memory>

#include "app/services.hpp"
#include "shell.hpp"

namespace program {

// The configuration record: names, the window `main`, where the embedded assets lie, the page's
// content security policy and the capability `editor`.
shell::Config configuration();

// What a test harness may add to the program; the program itself uses none of it.
struct Extras {
  std::shared_ptr<app::DialogService> dialogs;          // in place of the GTK dialogs
  std::function<void(shell::Shell&)> after_window;      // once `main` is built, before it is shown
};

// Never returns. `configure` makes the configuration record once the handlers are in place.
[[noreturn]] void run(const std::function<shell::Config()>& configure, Extras extras = {});

}  // namespace program
