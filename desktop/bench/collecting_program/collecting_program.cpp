// The Vantrel Graph desktop program as main.cpp starts it, for the memory benchmark: on SIGUSR2 its
// web process collects its JavaScript garbage (collect_on_signal.hpp, collect_extension/). Nothing else
// differs.
#include "collect_on_signal.hpp"
#include "program.hpp"
#include "soup_server.hpp"
#include "web_assets.hpp"

int main() {
  shell::raise_descriptor_limit();
  embedded::register_web_assets();
  bench::load_collect_extension(webkit_web_context_get_default());
  program::Extras extras;
  extras.after_window = [](shell::Shell& shell) { bench::collect_on_signal(shell.web_view("main")); };
  program::run(program::configuration, std::move(extras));
}
