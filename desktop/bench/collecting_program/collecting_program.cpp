// The Vantrel Graph desktop program as main.cpp starts it, for the memory benchmark: on SIGUSR1 its
// web process collects its JavaScript garbage (collect_on_signal.hpp). Nothing else differs.
#include "collect_on_signal.hpp"
#include "program.hpp"
#include "soup_server.hpp"
#include "web_assets.hpp"

int main() {
  shell::raise_descriptor_limit();
  embedded::register_web_assets();
  program::Extras extras;
  extras.after_window = [](shell::Shell& shell) {
    bench::collect_on_signal(webkit_web_view_get_context(shell.web_view("main")));
  };
  program::run(program::configuration, std::move(extras));
}
