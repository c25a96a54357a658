#pragma once
// Turns an entry chosen in a native file dialog into a local file path: a path is taken as it is, a
// file URL becomes its path, anything else is refused.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

std::expected<std::filesystem::path, std::string> local_path(std::string_view entry);

}  // namespace app
