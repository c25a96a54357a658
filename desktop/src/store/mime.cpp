#include "store/mime.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "store/utf8.hpp"

namespace store {
namespace {

constexpr const char* unknown = "application/octet-stream";

// The extension of a file name: the text after its last dot, none for a name without a dot or
// whose only dot is the first character (".profile").
std::optional<std::string> extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

std::string mime_for_path(const std::filesystem::path& path) {
  auto name = path.filename().native();
  if (name == "..") return unknown;
  auto extension = extension_of(name);
  if (!extension || extension->empty() || !valid_utf8(*extension)) return unknown;
  std::transform(extension->begin(), extension->end(), extension->begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  // Only the extension counts: guessing on the whole name would let names such as "Makefile"
  // or "README" pick up types of their own.
  std::string probe = "file." + *extension;
  std::unique_ptr<gchar, decltype(&g_free)> type(g_content_type_guess(probe.c_str(), nullptr, 0, nullptr),
                                                 &g_free);
  if (!type) return unknown;
  std::unique_ptr<gchar, decltype(&g_free)> mime(g_content_type_get_mime_type(type.get()), &g_free);
  if (!mime || !*mime.get()) return unknown;
  return mime.get();
}

}  // namespace store
