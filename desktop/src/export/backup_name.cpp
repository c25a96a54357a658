#include "export/backup_name.hpp"

#include <vector>

namespace backup {
namespace {

// The byte length of the character that starts with `lead`; a byte that cannot start one counts
// as a character of its own, so any text is cut only between whole characters.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

std::vector<std::string_view> characters(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size() && out.size() < limit;) {
    auto length = std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    out.push_back(text.substr(at, length));
    at += length;
  }
  return out;
}

bool replaced(std::string_view character) {
  if (character.size() == 1) {
    auto c = static_cast<unsigned char>(character[0]);
    return c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
  }
  // U+0080 to U+009F: C2 80 to C2 9F.
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) <= 0x9F;
}

}  // namespace

std::string cleaned_title(const nlohmann::json& document) {
  std::string title;
  if (document.is_object()) {
    auto graph = document.find("graph");
    if (graph != document.end() && graph->is_object()) {
      auto found = graph->find("title");
      if (found != graph->end() && found->is_string()) title = found->get<std::string>();
    }
  }
  auto kept = characters(title, 60);
  std::size_t bytes = 0;
  for (auto& character : kept) {
    if (replaced(character)) character = "-";
    bytes += character.size();
  }
  while (bytes > 160) {
    bytes -= kept.back().size();
    kept.pop_back();
  }
  while (!kept.empty() && (kept.back() == "." || kept.back() == " ")) kept.pop_back();
  std::string out;
  for (auto character : kept) out += character;
  return out;
}

std::string folder_name(std::string_view cleaned, std::string_view suffix) {
  std::string name = "Graph-";
  name += cleaned;
  name += " - Editable-";
  name += suffix;
  return name;
}

}  // namespace backup
