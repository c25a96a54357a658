#pragma once
// The byte length of a JSON value written as compact JSON (no whitespace, UTF-8 as is), computed
// without writing the text, so that a large document is measured without a copy of it.
#include <cstddef>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace validation {

// The same length as document.dump().size(); a message when a string holds invalid UTF-8, which
// dump() would refuse as well.
std::expected<std::size_t, std::string> compact_size(const nlohmann::json& document);

}  // namespace validation
