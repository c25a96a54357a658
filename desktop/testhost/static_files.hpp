#pragma once
// The page files a test host serves from its --assets folder: finding a requested file without
// leaving that folder, and preparing an HTML page so that the page-side shell object exists
// before any of the page's own scripts run.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testhost {

// The script every served HTML page loads first.
inline constexpr std::string_view shell_script_path = "/__vantrel-shell.js";

// The regular file that the URL path `uri_path` (percent-escaped, no query) names inside `root`
// (a canonical folder); "/" and paths ending in "/" name the index.html there. None when the path
// is malformed, names no regular file or leads outside `root`, also through a symbolic link.
std::optional<std::filesystem::path> asset_file(const std::filesystem::path& root, std::string_view uri_path);

bool is_html(const std::filesystem::path& file);

// `html` with the shell script tag as the first element of <head> (or, without a head, at the
// start of the document, after its doctype).
std::string with_shell_script(std::string html);

}  // namespace testhost
