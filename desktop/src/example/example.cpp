// The example's files come out of a GResource bundle compiled into the program. The module opens
// the bundle itself, once, and looks names up in it alone: nothing is added to GLib's global
// resource list, so no other code's resources can collide with or race these.
#include "example/example.hpp"

#include <algorithm>
#include <string>

#include <gio/gio.h>

#include "example/media_table.hpp"

namespace example {
namespace {

constexpr std::string_view talvo_token = "builtin-talvo";
constexpr std::string_view talvo_path = "assets/death-of-talvo.jpg";
constexpr std::string_view builtin_prefix = "builtin:";

GResource* bundle() {
  // The bytes are static, so the resource lives as long as the program; opened on first use, and
  // the initialisation of a local static is safe when several threads get here at once.
  static GResource* const resource = [] {
    std::size_t size = 0;
    const void* data = vg_example_media_bundle(&size);
    GBytes* bytes = g_bytes_new_static(data, size);
    GResource* opened = g_resource_new_from_data(bytes, nullptr);
    g_bytes_unref(bytes);
    return opened;
  }();
  return resource;
}

std::optional<EmbeddedFile> lookup(std::string_view path) {
  GResource* resource = bundle();
  if (resource == nullptr) return std::nullopt;
  std::string name(detail::resource_prefix());
  name.append(path);
  GBytes* bytes = g_resource_lookup_data(resource, name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const std::byte*>(g_bytes_get_data(bytes, &size));
  std::shared_ptr<const void> owner(bytes, [](GBytes* b) { g_bytes_unref(b); });
  return EmbeddedFile(std::move(owner), {data, size});
}

}  // namespace

std::optional<EmbeddedFile> demo_asset(std::string_view path) {
  // Only the attachment files: the bundle also holds the extra image, which no path reaches here.
  if (!demo_mime(path)) return std::nullopt;
  return lookup(path);
}

std::optional<std::string_view> demo_mime(std::string_view path) {
  const auto files = detail::media_files();
  const auto found = std::find_if(files.begin(), files.end(), [path](const auto& file) { return file.path == path; });
  if (found == files.end()) return std::nullopt;
  return found->mime;
}

std::optional<EmbeddedFile> builtin_asset(std::string_view token, std::string_view path) {
  if (token.size() == builtin_prefix.size() + path.size() && token.starts_with(builtin_prefix) &&
      token.substr(builtin_prefix.size()) == path) {
    return demo_asset(path);
  }
  if (token == talvo_token && path == talvo_path) return lookup(talvo_path);
  return std::nullopt;
}

}  // namespace example
