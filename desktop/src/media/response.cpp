#include "media/response.hpp"

#include <cerrno>
#include <cstdint>
#include <optional>

#include <unistd.h>

#include "media/byte_range.hpp"

namespace media {
namespace {

// Reads exactly `length` bytes at `offset`; a file that ends early counts as a failed read, so an
// answer never carries fewer bytes than its Content-Length says.
bool read_at(int descriptor, std::uint64_t offset, char* out, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::pread(descriptor, out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes [offset, offset + length) as a string, read straight into its storage. The count is
// the one asked for, not the one resize_and_overwrite passes: libstdc++ 12 passes the grown
// capacity there (30 for 16 to 29 bytes), which would read past the part or the file's end.
std::optional<std::string> read_string(int descriptor, std::uint64_t offset, std::uint64_t length) {
  std::string bytes;
  bool ok = true;
  const auto count = static_cast<std::size_t>(length);
  bytes.resize_and_overwrite(count, [&](char* out, std::size_t) {
    ok = read_at(descriptor, offset, out, count);
    return ok ? count : 0;
  });
  if (!ok) return std::nullopt;
  return bytes;
}

// A stored file, open while its answer is built (and, for `file_response`, while it is sent). Only a
// regular file counts as opened: a FIFO or a device put in its place would block the read or
// never end, and a symbolic link is not what the library stored. A file that did not open has no
// size, so its answer is 404.
class File {
 public:
  explicit File(const std::filesystem::path& path) {
    auto opened = store::open_regular(path, store::LastLink::refuse);
    if (!opened) return;
    size_ = opened->size;
    open_ = std::make_shared<const store::Descriptor>(std::move(opened->descriptor));
  }

  std::optional<std::uint64_t> size() const { return size_; }

  std::optional<std::string> read(std::uint64_t offset, std::uint64_t length) const {
    return read_string(open_->get(), offset, length);
  }

  const std::shared_ptr<const store::Descriptor>& open_file() const { return open_; }

 private:
  std::shared_ptr<const store::Descriptor> open_;
  std::optional<std::uint64_t> size_;
};

// Bytes the caller keeps alive for as long as the answer is being built.
class Memory {
 public:
  explicit Memory(std::span<const std::byte> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> size() const { return bytes_.size(); }

  std::optional<std::string> read(std::uint64_t offset, std::uint64_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return std::nullopt;
    const auto part = bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    return std::string(reinterpret_cast<const char*>(part.data()), part.size());
  }

 private:
  std::span<const std::byte> bytes_;
};

Response not_found() { return {404, {}, {}}; }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The first Range header, when its value is plain enough to read; otherwise the request is
// answered as if it had none.
std::optional<std::string_view> range_header(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (!ascii_iequal(name, "Range")) continue;
    if (!plain_header_value(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

bool audio_or_video(std::string_view mime) {
  return mime.starts_with("audio/") || mime.starts_with("video/");
}

// The one answer behind every form of `response`, cut from `file`, a File or Memory, which both
// offer its size (nothing when it cannot be had) and a part of it (nothing when that part cannot be
// read in full). `body` then gives the answer its body: the span [start, start + length) that a GET
// sends; it is not called for HEAD, for failures or for an empty body.
template <typename Source, typename Body>
Response answer_from(const Request& request, std::string_view mime, const Source& file, Body body) {
  const bool head = request.method == "HEAD";
  const auto size = file.size();
  if (!size) return not_found();

  // A file labelled as a PDF is shown by the web view's PDF viewer only when it really is one;
  // anything else is served in a sandbox so that it cannot run script in the page's frame.
  bool real_pdf = false;
  if (mime == "application/pdf" && *size >= 5) {
    const auto magic = file.read(0, 5);
    if (!magic) return not_found();
    real_pdf = *magic == "%PDF-";
  }

  std::optional<ByteSpan> part;  // nothing: the whole file
  if (const auto range = range_header(request.headers)) {
    part = byte_range(*range, *size);
    if (!part) return {416, {{"Content-Range", "bytes */" + std::to_string(*size)}}, {}};
  } else if (audio_or_video(mime)) {
    // Media elements read on by range requests; the first answer stays small whatever the size.
    if (!head && *size > part_limit) part = ByteSpan{0, part_limit - 1};
  } else if (*size > whole_file_limit && !head) {
    return {413, {}, {}};
  }

  const std::uint64_t start = part ? part->start : 0;
  const std::uint64_t length = part ? part->end - part->start + 1 : *size;

  Response answer{part ? 206 : 200, {}, {}};
  if (!head && length > 0 && !body(answer, start, length)) return not_found();

  answer.headers = {
      {"Content-Type", plain_header_value(mime) ? std::string(mime) : "application/octet-stream"},
      {"Accept-Ranges", "bytes"},
      {"Content-Length", std::to_string(length)},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy", real_pdf ? "default-src 'none'; style-src 'unsafe-inline'"
                                           : "sandbox; default-src 'none'; style-src 'unsafe-inline'"},
      {"Access-Control-Allow-Origin", "*"},
      {"Cache-Control", "no-store"},
  };
  if (part) {
    answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(part->start) + "-" +
                                                     std::to_string(part->end) + "/" +
                                                     std::to_string(*size));
  }
  return answer;
}

bool allowed_method(const Request& request) { return request.method == "GET" || request.method == "HEAD"; }

Response method_not_allowed() { return {405, {{"Allow", "GET, HEAD"}}, {}}; }

}  // namespace

// No other method than GET or HEAD opens a file.
Response response(const Request& request, const std::filesystem::path& path, std::string_view mime) {
  if (!allowed_method(request)) return method_not_allowed();
  const File file(path);
  return answer_from(request, mime, file, [&](Response& answer, std::uint64_t start, std::uint64_t length) {
    auto bytes = file.read(start, length);
    if (bytes) answer.body = std::move(*bytes);
    return bytes.has_value();
  });
}

Response file_response(const Request& request, const std::filesystem::path& path, std::string_view mime) {
  if (!allowed_method(request)) return method_not_allowed();
  const File file(path);
  return answer_from(request, mime, file, [&](Response& answer, std::uint64_t start, std::uint64_t length) {
    answer.file = FilePart{file.open_file(), start, length};
    return true;
  });
}

bool read_part(const FilePart& part, char* out) {
  return read_at(part.file->get(), part.offset, out, static_cast<std::size_t>(part.length));
}

Response response(const Request& request, std::span<const std::byte> bytes, std::string_view mime) {
  if (!allowed_method(request)) return method_not_allowed();
  const Memory memory(bytes);
  return answer_from(request, mime, memory, [&](Response& answer, std::uint64_t start, std::uint64_t length) {
    auto part = memory.read(start, length);
    if (part) answer.body = std::move(*part);
    return part.has_value();
  });
}

}  // namespace media
