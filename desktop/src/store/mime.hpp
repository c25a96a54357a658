#pragma once
// The MIME type of a picked file, from its name's extension (any letter case) through the system's
// shared MIME table; application/octet-stream when there is no extension or no known type.
#include <filesystem>
#include <string>

namespace store {

std::string mime_for_path(const std::filesystem::path& path);

}  // namespace store
