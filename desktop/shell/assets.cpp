#include "assets.hpp"

#include <gio/gio.h>

namespace shell {

std::string mime_for_name(std::string_view name) {
  // From the name alone: GIO calls some types (HTML, JSON) uncertain without content, but the
  // extension is what decides here.
  const std::string file(name);
  gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
  gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
  std::string result = mime != nullptr && *mime != '\0' ? mime : "application/octet-stream";
  g_free(mime);
  g_free(type);
  return result;
}

HttpAnswer asset_answer(std::string_view resource_root, std::string_view path) {
  gchar* decoded = g_uri_unescape_string(std::string(path).c_str(), nullptr);
  if (decoded == nullptr) return {404, {}, {}};  // an escape that decodes to nothing usable
  std::string file = decoded;
  g_free(decoded);
  if (file.empty() || file == "/") file = "/index.html";
  if (!file.starts_with('/')) file.insert(0, 1, '/');

  const std::string resource = std::string(resource_root) + file;
  GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return {404, {}, {}};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  HttpAnswer answer{200, {{"Content-Type", mime_for_name(file)}}, std::string(data, size)};
  g_bytes_unref(bytes);
  return answer;
}

}  // namespace shell
