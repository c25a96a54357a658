#pragma once
// The answer to one GET or HEAD request for a stored attachment file: the whole file up to 16 MiB,
// or one byte range of at most 1 MiB, with the security headers every attachment answer carries.
// `response` builds the answer complete in memory; `file_response` gives the same answer with its
// body left in the open file, for a server that sends it in small pieces as the client reads, so
// that what a request holds in memory does not grow with the file. Only the bytes an answer needs
// are read. Files embedded in the program are answered by the same rules from their bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/open_file.hpp"

namespace media {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the answer needs of a request: its method and its headers as received, in order (only the
// first Range header is read; header names compare without regard to ASCII case).
struct Request {
  std::string method;
  Headers headers;
};

// The body of an answer as a part of its open file: `length` bytes from `offset`. The file is
// closed when the last holder lets go of it.
struct FilePart {
  std::shared_ptr<const store::Descriptor> file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Status, headers in the order they are to be sent, and the body (empty for HEAD and failures).
// An answer of `file_response` with a body carries it as `file` instead, and `body` stays empty.
struct Response {
  int status = 0;
  Headers headers;
  std::string body;
  std::optional<FilePart> file = std::nullopt;
};

// Answers `request` with the file at `path`, labelled `mime` by the library. The MIME type decides
// the audio/video rule and the content security policy; the content is never sniffed, except for
// the first five bytes of a file labelled "application/pdf", which must read "%PDF-" for the file
// to be shown as a PDF rather than sandboxed. Never throws for file or request faults: those are
// status codes (404, 405, 413, 416).
Response response(const Request& request, const std::filesystem::path& path, std::string_view mime);

// The answer of `response`, with a body that is not empty left in the open file as `file`. The file
// is opened, checked and its first bytes read here; the part is read by whoever sends it.
Response file_response(const Request& request, const std::filesystem::path& path, std::string_view mime);

// Reads the `part.length` bytes of a part into `out`; false when the file ends before the part does
// or cannot be read.
bool read_part(const FilePart& part, char* out);

// The same answer for bytes held in memory, as if they were the content of a file.
Response response(const Request& request, std::span<const std::byte> bytes, std::string_view mime);

}  // namespace media
