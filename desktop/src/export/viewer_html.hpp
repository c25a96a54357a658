#pragma once
// Filling the viewer page: the template's two placeholders receive the graph's title, escaped for
// HTML, and the presentation data (the graph and its transcripts) as compact JSON made safe to
// stand inside a script element.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace exporting {

inline constexpr std::string_view title_placeholder = "__PRESENTATION_TITLE__";
inline constexpr std::string_view data_placeholder = "__PRESENTATION_DATA__";

// The title text as it may stand in HTML: & < > " ' written as entities.
std::string escape_html(std::string_view text);

// {"graph": document, "transcripts": transcripts} as compact JSON with sorted keys, every "<" and
// every U+2028 and U+2029 written as a six-character \u escape.
std::string presentation_data(const nlohmann::json& document, const nlohmann::json& transcripts);

// The filled page. Every occurrence of either placeholder in the template is replaced in one pass
// from left to right; inserted text is never searched again. It cannot fail.
std::string viewer_html(std::string_view page_template, const nlohmann::json& document,
                        const nlohmann::json& transcripts);

}  // namespace exporting
