/*
 * Checks names against the page's two allowlists by exact, case-sensitive match, and builds the
 * content security policy around the attachment origin.
 */
#include "app/config.hpp"

#include <algorithm>

namespace app::config {

bool editor_allows_command(std::string_view name) {
  return std::ranges::find(editor_commands, name) != editor_commands.end();
}

bool editor_allows_service(std::string_view name) {
  return std::ranges::find(editor_services, name) != editor_services.end();
}

std::string content_security_policy(std::string_view attachment_origin) {
  // One source list shared by the image, media, frame and connect directives; script-src does not
  // get it, so attachments cannot load as scripts.
  const std::string asset = "graph-asset: " + std::string(attachment_origin);
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: " + asset + "; media-src 'self' blob: " + asset +
         "; frame-src 'self' " + asset +
         "; connect-src 'self' " + asset + "; object-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace app::config
