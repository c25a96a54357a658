#pragma once
// The native graph-document check: the format's structural schema, then the rules the schema cannot
// express (icons, size, unique ids, portable and colliding paths, transcripts, references, layout,
// plan). The first failing rule gives the one message the user sees.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace validation {

// The format's JSON Schema text (draft 2020-12), carried by the program.
std::string_view schema_text();

std::expected<void, std::string> validate(const nlohmann::json& document);

// True when an attachment path is safe to use as a file path on every desktop system.
bool portable_path(std::string_view path);

}  // namespace validation
