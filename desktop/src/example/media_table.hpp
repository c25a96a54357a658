#pragma once
// Inside the example module: the generated media table (the attachment paths of the example
// document with their MIME types, in document order) and the compiled resource bundle that holds
// their bytes.
#include <cstddef>
#include <span>
#include <string_view>

namespace example::detail {

// Resource names are this prefix (ending in a slash) followed by the example-relative path.
std::string_view resource_prefix();

struct MediaFile {
  std::string_view path;
  std::string_view mime;
};

std::span<const MediaFile> media_files();

}  // namespace example::detail

// The GResource bundle (GVariant database format) made by glib-compile-resources; see media_bundle.c.
extern "C" const void* vg_example_media_bundle(std::size_t* size);
