#include "media/graph_asset.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace media {
namespace {

struct Tokens {
  std::string_view session;
  std::string_view file;
};

// The two tokens of an attachment path, taken as they are (tokens are UUIDs, so nothing is
// percent-decoded). The message never reaches the page: the request just gets 404.
std::expected<Tokens, std::string> attachment_tokens(std::string_view uri_path) {
  uri_path = uri_path.substr(0, uri_path.find('?'));
  if (uri_path.empty()) uri_path = "/";
  uri_path.remove_prefix(std::min(uri_path.find_first_not_of('/'), uri_path.size()));
  const auto slash = uri_path.find('/');
  if (slash == std::string_view::npos || uri_path.find('/', slash + 1) != std::string_view::npos) {
    return std::unexpected("Invalid attachment URL.");
  }
  return Tokens{uri_path.substr(0, slash), uri_path.substr(slash + 1)};
}

template <typename Answer>
Response answer_asset(std::string_view uri_path, const Request& request, const AssetLookup& lookup, Answer answer) {
  // Each request must get exactly one answer, so even an unexpected exception (a lookup that
  // throws, memory for a 16 MiB body) ends as the same 404 as any other failure.
  try {
    const auto tokens = attachment_tokens(uri_path);
    if (!tokens) return {404, {}, {}};
    const auto asset = lookup(tokens->session, tokens->file);
    if (!asset) return {404, {}, {}};
    return answer(request, asset->path, asset->mime);
  } catch (const std::exception&) {
    return {404, {}, {}};
  }
}

}  // namespace

Response graph_asset_job(std::string_view uri_path, const Request& request, const AssetLookup& lookup) {
  return answer_asset(uri_path, request, lookup, [](const Request& r, const std::filesystem::path& path, std::string_view mime) {
    return response(r, path, mime);
  });
}

Response graph_asset_file_job(std::string_view uri_path, const Request& request, const AssetLookup& lookup) {
  return answer_asset(uri_path, request, lookup, [](const Request& r, const std::filesystem::path& path, std::string_view mime) {
    return file_response(r, path, mime);
  });
}

}  // namespace media
