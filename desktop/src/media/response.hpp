#pragma once
// The answer to one GET or HEAD request for a stored attachment file: the whole file up to 16 MiB,
// or one byte range of at most 1 MiB, with the security headers every attachment answer carries.
// The answer is complete in memory; only the bytes it needs are read from the file. Files embedded
// in the program are answered by the same rules from their bytes.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace media {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the answer needs of a request: its method and its headers as received, in order (only the
// first Range header is read; header names compare without regard to ASCII case).
struct Request {
  std::string method;
  Headers headers;
};

// Status, headers in the order they are to be sent, and the body (empty for HEAD and failures).
struct Response {
  int status = 0;
  Headers headers;
  std::string body;
};

// Answers `request` with the file at `path`, labelled `mime` by the library. The MIME type decides
// the audio/video rule and the content security policy; the content is never sniffed, except for
// the first five bytes of a file labelled "application/pdf", which must read "%PDF-" for the file
// to be shown as a PDF rather than sandboxed. Never throws for file or request faults: those are
// status codes (404, 405, 413, 416).
Response response(const Request& request, const std::filesystem::path& path, std::string_view mime);

// The same answer for bytes held in memory, as if they were the content of a file.
Response response(const Request& request, std::span<const std::byte> bytes, std::string_view mime);

}  // namespace media
