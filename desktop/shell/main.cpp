// The Vantrel Graph desktop program. It takes no options and reads no variables of its own.
#include "program.hpp"
#include "web_assets.hpp"

int main() {
  embedded::register_web_assets();
  program::run(program::configuration);
}
