#pragma once
// The name of an editable backup folder: "Graph-", the graph's title made safe as one folder name,
// " - Editable-" and six random letters and digits.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backup {

// The document's `graph.title` (empty when not a string) cut to its first 60 characters, control
// characters and \ / : * ? " < > | made "-", cut to at most 160 UTF-8 bytes, trailing dots and
// blanks removed. Nothing else changes.
std::string cleaned_title(const nlohmann::json& document);

std::string folder_name(std::string_view cleaned, std::string_view suffix);

}  // namespace backup
