#pragma once
// UTF-8 checks for names that come from the file system, which may hold any bytes.
#include <string>
#include <string_view>

namespace store {

bool valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed part).
std::string utf8_lossy(std::string_view text);

}  // namespace store
