#pragma once
// The page-side shell object's source (page_shell.js), compiled into the program, with placeholders
// that the command channel fills in for each web view.
#include <string_view>

namespace embedded {
std::string_view page_shell_js();
}
