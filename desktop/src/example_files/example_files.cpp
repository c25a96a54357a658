/*
 * Cuts the prefix off a URL path, looks up the rest in the example's MIME types and embedded
 * bytes, and lets media::response build the answer.
 */
#include "example_files/example_files.hpp"

#include <exception>

#include "example/example.hpp"

namespace example_files {

bool is_example_file_path(std::string_view uri_path) { return uri_path.starts_with(url_prefix); }

media::Response response(std::string_view uri_path, const media::Request& request) {
  try {
    if (!is_example_file_path(uri_path)) return {404, {}, {}};
    const auto path = uri_path.substr(url_prefix.size());
    const auto mime = example::demo_mime(path);
    const auto file = example::demo_asset(path);
    // Both results are dereferenced below, so a path missing from either lookup must stop here.
    if (!mime || !file) return {404, {}, {}};
    return media::response(request, file->bytes(), *mime);
  } catch (const std::exception&) {
    return {404, {}, {}};
  }
}

}  // namespace example_files
