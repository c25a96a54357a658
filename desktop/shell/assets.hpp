#pragma once
// The embedded web assets: the files of the built web application, compiled into the program as a
// GResource with compressed entries, answered at the application scheme under their own paths
// ("/" is the page "/index.html"), typed by their file name's extension.
#include <string>
#include <string_view>

#include "http.hpp"

namespace shell {

// The answer for `path` (as written in the URL) from the resources under `resource_root`: 200 with
// the file and its Content-Type, or 404 with an empty body.
HttpAnswer asset_answer(std::string_view resource_root, std::string_view path);

// The MIME type for a file name, "application/octet-stream" when unknown.
std::string mime_for_name(std::string_view name);

}  // namespace shell
