/*
 * Passes tasks to the main loop as GLib sources that run once, and remembers which thread runs
 * that loop. Until adopt_main_thread is called, is_main_thread is false on every thread, so
 * on_main_thread queues even there.
 */
#include "main_thread.hpp"

#include <atomic>
#include <thread>

#include <glib.h>

namespace shell {
namespace {

std::atomic<std::thread::id> main_thread_id{};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void queue(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, at which tasks would wait behind redraws and other
  // pending events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), delete_task);
  g_source_attach(source, nullptr);  // the default context: the one the main loop runs
  g_source_unref(source);
}

}  // namespace

void adopt_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool is_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void on_main_thread(std::function<void()> task) {
  if (is_main_thread()) {
    task();
    return;
  }
  queue(std::move(task));
}

void later_on_main_thread(std::function<void()> task) { queue(std::move(task)); }

}  // namespace shell
