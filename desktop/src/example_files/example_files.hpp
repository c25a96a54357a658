#pragma once
// The built-in example's files as the page loads them before the example is first saved, from the
// same loopback origin as stored attachments (WebKitGTK's media player reads only http): the URL
// path is "/builtin/" followed by the file's attachment path in the example document, such as
// "/builtin/assets/audio/tape.mp3". The answer is the attachment answer for the embedded bytes,
// labelled with the MIME type the example document gives the file, so a file plays, seeks and is
// framed exactly as its stored copy will be after the first save.
#include <string_view>

#include "media/response.hpp"

namespace example_files {

inline constexpr std::string_view url_prefix = "/builtin/";

// True when a request for this path belongs here rather than to the stored attachments.
bool is_example_file_path(std::string_view uri_path);

// Answers one request. Only the example's attachment paths, exactly as written after the prefix
// (percent-escapes are not decoded, so no escaped form reaches a file), are answered; every other
// path, the prefix alone and the extra image of the example's built-in reference included, is 404.
// Never throws: an unexpected failure is the same 404.
media::Response response(std::string_view uri_path, const media::Request& request);

}  // namespace example_files
