#pragma once
// The job behind every attachment URL ("/" + session token + "/" + file token): it asks the
// library, through a lookup the caller supplies, which stored file the tokens name, and answers
// with that file. The lookup is the only part that touches the library; the caller holds the
// library mutex around it and nowhere else, so reading a large file never blocks a save.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "media/response.hpp"

namespace media {

// A stored attachment file as the library registered it.
struct AssetInfo {
  std::filesystem::path path;
  std::string mime;
};

// Resolves (session token, file token) to the stored file, or the library's message.
using AssetLookup =
    std::function<std::expected<AssetInfo, std::string>(std::string_view session, std::string_view token)>;

// Answers one attachment request. `uri_path` is the request URI's path (a query after "?" is
// ignored). Every failure before the file is found - a path that is not exactly two tokens, a
// closed session, an unknown token, a lookup that fails or throws - answers 404 without telling
// why; the rest is `response`.
Response graph_asset_job(std::string_view uri_path, const Request& request, const AssetLookup& lookup);

// The same answer with its body left in the open file (`file_response`), for a server that sends
// it in pieces.
Response graph_asset_file_job(std::string_view uri_path, const Request& request, const AssetLookup& lookup);

}  // namespace media
