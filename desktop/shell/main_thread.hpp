#pragma once
// Getting back to the main thread. GTK and WebKit may only be touched from the thread that runs the
// main loop, while command replies, attachment answers and events arrive from pool threads; these
// helpers queue a task for the main loop from any thread.
#include <functional>

namespace shell {

// Marks the calling thread as the main thread (once, before the loop runs).
void adopt_main_thread();
bool is_main_thread();

// Runs `task` on the main thread: at once when already there, otherwise at the loop's next turn.
void on_main_thread(std::function<void()> task);

// Queues `task` for a later turn of the main loop, even when called on the main thread, so that a
// handler can finish (and return its answer) before the task runs.
void later_on_main_thread(std::function<void()> task);

}  // namespace shell
