#include "export/viewer_html.hpp"

#include <algorithm>

namespace exporting {
namespace {

std::string compact(const nlohmann::json& value) {
  // A string that is not UTF-8 cannot come from parsed JSON; should one be there, it is written
  // with U+FFFD instead of failing the page.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string title_of(const nlohmann::json& document) {
  if (!document.is_object()) return {};
  auto graph = document.find("graph");
  if (graph == document.end() || !graph->is_object()) return {};
  auto title = graph->find("title");
  return title != graph->end() && title->is_string() ? title->get<std::string>() : std::string();
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string presentation_data(const nlohmann::json& document, const nlohmann::json& transcripts) {
  // The two keys in sorted order, written around the members so the document is never copied.
  const std::string json = "{\"graph\":" + compact(document) + ",\"transcripts\":" + compact(transcripts) + "}";
  std::string out;
  out.reserve(json.size() + json.size() / 16);
  for (std::size_t at = 0; at < json.size(); ++at) {
    const char c = json[at];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && at + 2 < json.size() && json[at + 1] == '\x80' &&
               (json[at + 2] == '\xA8' || json[at + 2] == '\xA9')) {
      out += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      at += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string viewer_html(std::string_view page_template, const nlohmann::json& document,
                        const nlohmann::json& transcripts) {
  const std::string title = escape_html(title_of(document));
  const std::string data = presentation_data(document, transcripts);
  std::string out;
  out.reserve(page_template.size() + title.size() + data.size());
  std::size_t at = 0;
  // Each placeholder's next occurrence is searched again only once the pass has gone beyond it.
  auto title_at = page_template.find(title_placeholder);
  auto data_at = page_template.find(data_placeholder);
  while (true) {
    if (title_at != std::string_view::npos && title_at < at) title_at = page_template.find(title_placeholder, at);
    if (data_at != std::string_view::npos && data_at < at) data_at = page_template.find(data_placeholder, at);
    const auto next = std::min(title_at, data_at);
    if (next == std::string_view::npos) break;
    out.append(page_template.substr(at, next - at));
    const bool is_title = next == title_at;
    out += is_title ? title : data;
    at = next + (is_title ? title_placeholder : data_placeholder).size();
  }
  out.append(page_template.substr(at));
  return out;
}

}  // namespace exporting
