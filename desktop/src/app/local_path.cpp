/*
 * Tells paths from URLs with GLib's test for an absolute path and lets GLib decode the URLs.
 */
#include "app/local_path.hpp"

#include <memory>

#include <glib.h>

namespace app {

std::expected<std::filesystem::path, std::string> local_path(std::string_view entry) {
  const std::string text(entry);
  // A path such as /tmp/a%20b keeps its percent sign; only URLs are decoded.
  if (g_path_is_absolute(text.c_str())) return std::filesystem::path(text);
  GError* error = nullptr;
  std::unique_ptr<char, decltype(&g_free)> file(g_filename_from_uri(text.c_str(), nullptr, &error), &g_free);
  if (!file) {
    std::string message = "Not a local file: \"" + text + "\"";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return std::filesystem::path(file.get());
}

}  // namespace app
