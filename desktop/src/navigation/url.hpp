#pragma once
// A small, strict reader of absolute URLs as the web view reports them (already normalised): the
// scheme, host, port and path that the navigation guard decides on. Anything it cannot read
// exactly is no URL, and the guard refuses it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace navigation {

struct Url {
  std::string scheme;                // lower case
  std::string host;                  // lower case; empty when the URL has no authority
  std::optional<std::uint16_t> port; // as written; absent when not written
  std::string path;                  // as written, escapes kept, without query and fragment
  bool operator==(const Url&) const = default;
};

// Reads "scheme:[//[userinfo@]host[:port]]path[?query][#fragment]". Refuses any byte outside
// printable ASCII, blanks and backslashes: a browser reads "http://a\@b/" as host "a" while a
// plain URI reader sees host "b", and the guard must never see another host than the web view.
std::optional<Url> parse_url(std::string_view text);

// The written port, or the scheme's default one for the schemes that have one.
std::optional<std::uint16_t> effective_port(const Url& url);

}  // namespace navigation
