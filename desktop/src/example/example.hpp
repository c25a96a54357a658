#pragma once
// The built-in example graph and its media, embedded in the program: the template document, the
// example's files and their MIME types looked up by attachment path, and the built-in references a
// first save may use.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace example {

// Bytes embedded in the program; the owner keeps them alive as long as the value lives.
class EmbeddedFile {
 public:
  EmbeddedFile(std::shared_ptr<const void> owner, std::span<const std::byte> bytes)
      : owner_(std::move(owner)), bytes_(bytes) {}
  std::span<const std::byte> bytes() const { return bytes_; }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::byte> bytes_;
};

// The example document (graph folder format, version 1) as JSON text.
std::string_view graph_json();

// The example's file at exactly this attachment path, or nothing.
std::optional<EmbeddedFile> demo_asset(std::string_view path);

// The MIME type the example document gives its file at exactly this attachment path, or nothing.
std::optional<std::string_view> demo_mime(std::string_view path);

// The bytes a built-in reference token stands for, for an attachment at this path, or nothing.
std::optional<EmbeddedFile> builtin_asset(std::string_view token, std::string_view path);

}  // namespace example
