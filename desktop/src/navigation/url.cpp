/*
 * Splits an absolute URL into the scheme, host, port and path that access decisions compare.
 * parse_url checks the bytes first, then consumes the text from left to right: the scheme up to
 * the first colon, an authority if "//" follows, then the path, giving nothing at the first
 * malformed piece. Scheme and host are lowered so that plain equality ignores case, and
 * effective_port supplies a default where no port was written.
 */
#include "navigation/url.hpp"

#include <algorithm>

namespace navigation {
namespace {

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Empty means no port (a browser writes "http://h:/" as "http://h/"); otherwise digits only.
bool read_port(std::string_view text, std::optional<std::uint16_t>& port) {
  port.reset();
  if (text.empty()) return true;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so value enters a step at no more than 65535 and leaves it at no
    // more than 655359, well inside 32 bits however long the text. "65536" is refused at its last
    // digit, while "0080" reads as 80.
    if (value > 65535) return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~' && c != '\\'; })) {
    return std::nullopt;
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !alpha(text.front())) return std::nullopt;
  const auto scheme = text.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(),
                   [](char c) { return alpha(c) || digit(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }

  Url url;
  url.scheme = lower(scheme);
  auto rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // Without a delimiter find_first_of gives npos; std::min turns that into the remaining length,
    // since remove_prefix must not go past the end.
    const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    auto authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);
    // The last '@' ends the user info, so "a@b@c" has host "c".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {  // an IPv6 address keeps its brackets
      const auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      const auto after = authority.substr(close + 1);
      if (!after.empty() && after.front() != ':') return std::nullopt;
      if (!after.empty()) port = after.substr(1);
    } else {
      const auto port_colon = authority.find(':');
      host = authority.substr(0, port_colon);
      if (port_colon != std::string_view::npos) port = authority.substr(port_colon + 1);
    }
    if (!read_port(port, url.port)) return std::nullopt;
    url.host = lower(host);
  }
  url.path = std::string(rest.substr(0, std::min(rest.find_first_of("?#"), rest.size())));
  return url;
}

std::optional<std::uint16_t> effective_port(const Url& url) {
  if (url.port) return url.port;
  if (url.scheme == "http" || url.scheme == "ws") return 80;
  if (url.scheme == "https" || url.scheme == "wss") return 443;
  if (url.scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace navigation
