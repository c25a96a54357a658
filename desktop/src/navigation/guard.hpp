#pragma once
// The navigation guard of the main window's web view. The view may show only the studio page, the
// attachment files the program serves (the graph-asset scheme and the loopback listener), and the
// built-in example's PDF documents (in the attachment viewer's frame); every other page, local or
// remote, is refused. New windows are always refused by the shell and need no decision here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "navigation/url.hpp"

namespace navigation {

// The leading bytes (at least the first five, when the file has them) of the built-in example
// file at this path under the example folder, such as "assets/documents/guide.pdf"; nothing when
// the example has no such file.
using BuiltinHead = std::function<std::optional<std::string>(std::string_view path)>;

// Where the page and the attachments come from, fixed when the web view is built.
struct Policy {
  Url app;                   // the page's origin, e.g. parse_url("app://localhost/"); path ignored
  std::uint16_t asset_port;  // the loopback listener at http://127.0.0.1:PORT serving attachments
  std::optional<Url> base;   // a development server's URL; none in the shipped program
  BuiltinHead builtin_head;
};

// Allow or refuse one navigation of the web view, its page or a frame inside it.
bool allowed_navigation(const Url& url, const Policy& policy);

// The same for a URL as the web view reports it; a URL that cannot be read is refused.
bool allowed_navigation(std::string_view url, const Policy& policy);

}  // namespace navigation
