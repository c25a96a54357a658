// The Vantrel Graph desktop program. It takes no options and reads no variables of its own.
#include "program.hpp"
#include "soup_server.hpp"
#include "web_assets.hpp"

int main() {
  shell::raise_descriptor_limit();
  embedded::register_web_assets();
  program::run(program::configuration);
}
