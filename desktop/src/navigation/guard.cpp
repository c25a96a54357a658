#include "navigation/guard.hpp"

namespace navigation {
namespace {

// The attachment listener's address. Only this host, port and scheme are its own: any other port
// on the loopback address may belong to another program.
constexpr std::string_view loopback_host = "127.0.0.1";

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && effective_port(a) == effective_port(b);
}

// Origins as browsers compare them: scheme, host and port for network schemes; every other URL
// (file, data, custom schemes) has an opaque origin, equal to no other URL's.
bool same_network_origin(const Url& a, const Url& b) {
  const bool network = a.scheme == "http" || a.scheme == "https" || a.scheme == "ws" ||
                       a.scheme == "wss" || a.scheme == "ftp";
  return network && !a.host.empty() && same_origin(a, b);
}

bool builtin_pdf(std::string_view path, const Policy& policy) {
  if (!policy.builtin_head) return false;
  const auto head = policy.builtin_head(path);
  return head && head->size() >= 5 && head->starts_with("%PDF-");
}

}  // namespace

bool allowed_navigation(const Url& url, const Policy& policy) {
  const bool own = same_origin(url, policy.app) || (policy.base && same_network_origin(url, *policy.base));

  if (url.scheme == "graph-asset") return true;
  if (url.scheme == "http" && url.host == loopback_host && effective_port(url) == policy.asset_port) {
    return true;
  }
  if (!own) return false;

  if (url.path == "/" || url.path == "/index.html") return true;
  constexpr std::string_view builtin = "/builtin/";
  if (url.path.size() >= builtin.size() + 4 && url.path.starts_with(builtin) && url.path.ends_with(".pdf")) {
    return builtin_pdf(std::string_view(url.path).substr(builtin.size()), policy);
  }
  return false;
}

bool allowed_navigation(std::string_view url, const Policy& policy) {
  const auto parsed = parse_url(url);
  return parsed && allowed_navigation(*parsed, policy);
}

}  // namespace navigation
