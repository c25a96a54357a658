// Library file primitives. Everything here talks to the kernel directly (open, write, fsync, rename)
// so that each failure carries the errno it came from, and nothing is left half-written.
#include "store/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <locale>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <vector>

#include "json_input/json_input.hpp"
#include "store/internal.hpp"
#include "store/open_file.hpp"

namespace store {
namespace fs = std::filesystem;

std::string system_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

namespace internal {

std::string quoted(const fs::path& path) {
  std::string out = "\"";
  for (char c : path.native()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace internal

namespace {
using internal::fail;
using internal::quoted;

std::unexpected<std::string> fail_errno(int error) { return fail(system_error_text(error)); }

bool write_all(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (written == 0) {
      error = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A stream buffer that hands the serialiser's output straight to a file descriptor through a
// fixed buffer, so a large document is never held a second time as one string. The first write
// error is kept and ends all further output.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(1 << 16) { reset(); }
  int error() const { return error_; }
  bool finish() { return flush(); }

 protected:
  int_type overflow(int_type ch) override {
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (error_ != 0) return 0;
    auto room = epptr() - pptr();
    if (count <= room) {
      std::copy_n(data, count, pptr());
      pbump(static_cast<int>(count));
      return count;
    }
    if (!flush()) return 0;
    if (count >= static_cast<std::streamsize>(buffer_.size())) {
      return write_all(fd_, data, static_cast<std::size_t>(count), error_) ? count : 0;
    }
    std::copy_n(data, count, pptr());
    pbump(static_cast<int>(count));
    return count;
  }
  int sync() override { return flush() ? 0 : -1; }

 private:
  void reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool flush() {
    if (error_ != 0) return false;
    auto pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending > 0 && !write_all(fd_, pbase(), pending, error_)) return false;
    reset();
    return true;
  }

  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// The parent folder of a target file, or nothing for a path that names no file ("", "/", "a/..").
std::optional<fs::path> parent_of(const fs::path& target) {
  if (target.empty() || !target.has_filename()) return std::nullopt;
  auto name = target.filename();
  if (name == "." || name == "..") return std::nullopt;
  auto parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

template <class Write>
Result<void> write_atomically(const fs::path& target, Write&& write) {
  auto parent = parent_of(target);
  if (!parent) return fail("Missing parent directory.");

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    temporary = *parent / internal::in_progress_name(internal::temporary_file_prefix);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) break;
    int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    return fail(system_error_text(error) + " at path " + quoted(temporary));
  }
  Descriptor file(fd);
  auto abandon = [&](std::string message) {
    file.close();
    ::unlink(temporary.c_str());
    return fail(std::move(message));
  };

  {
    DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    // Numbers are JSON, whatever locale the program may have made global.
    out.imbue(std::locale::classic());
    try {
      write(out);
    } catch (const std::exception& error) {
      // The serialiser refuses text that is not UTF-8; out of memory lands here as well.
      return abandon(error.what());
    }
    if (!buffer.finish()) return abandon(system_error_text(buffer.error()));
    if (out.bad()) return abandon(system_error_text(buffer.error() != 0 ? buffer.error() : EIO));
  }
  if (::fsync(fd) != 0) return abandon(system_error_text(errno));
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return abandon("failed to persist temporary file: " + system_error_text(errno));
  }
  file.close();
  return sync_directory(*parent);
}


// A record as revision, graph, files; `graph` writes the graph document.
template <class Graph>
Result<void> write_record(const fs::path& target, std::uint64_t revision, Graph&& graph,
                          const std::map<std::string, std::string>& files) {
  return write_atomically(target, [&](std::ostream& out) {
    nlohmann::json stored(nlohmann::json::value_t::object);
    for (const auto& [id, path] : files) stored[id] = path;
    out << "{\"revision\":" << revision << ",\"graph\":";
    graph(out);
    out << ",\"files\":" << stored << '}';
  });
}

}  // namespace

Result<void> atomic_json(const fs::path& target, const nlohmann::json& value) {
  return write_atomically(target, [&](std::ostream& out) { out << value; });
}

Result<void> atomic_json(const fs::path& target, const Record& record) {
  return internal::atomic_record(target, record.revision, *record.graph, record.files);
}

Result<void> internal::atomic_record(const fs::path& target, std::uint64_t revision, const nlohmann::json& graph,
                                     const std::map<std::string, std::string>& files) {
  return write_record(target, revision, [&](std::ostream& out) { out << graph; }, files);
}

Result<void> internal::atomic_record_text(const fs::path& target, std::uint64_t revision,
                                          std::string_view graph_text,
                                          const std::map<std::string, std::string>& files) {
  return write_record(
      target, revision,
      [&](std::ostream& out) { out.write(graph_text.data(), static_cast<std::streamsize>(graph_text.size())); },
      files);
}

Result<std::string> internal::compact_text(const nlohmann::json& value, std::size_t expected_size,
                                           std::string room) {
  // nlohmann's own serialiser, as dump() runs it, but into a string reserved up front: dump() lets
  // its string grow step by step, copying the text and touching fresh memory at every step, which
  // for a large document costs more than the serialisation itself.
  std::string text = std::move(room);
  text.clear();
  try {
    text.reserve(expected_size);
    nlohmann::detail::serializer<nlohmann::json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(text), ' ', nlohmann::json::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
    return text;
  } catch (const std::exception& error) {
    // The serialiser refuses text that is not UTF-8; out of memory lands here as well.
    return fail(error.what());
  }
}

Result<void> sync_directory(const fs::path& folder) {
  // O_DIRECTORY: a FIFO put in a folder's place is refused at once instead of blocking the open.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail_errno(errno);
  if (::fsync(dir.get()) != 0) return fail_errno(errno);
  return {};
}

Result<nlohmann::json> read_json_limited(const fs::path& file, std::uint64_t limit) {
  auto opened = open_regular(file, LastLink::follow);
  if (!opened) return fail(opened.error());
  return read_json_limited(*opened, limit);
}

Result<nlohmann::json> read_json_limited(const OpenFile& file, std::uint64_t limit) {
  // Never more than limit + 1 bytes: enough to tell an oversized file without reading it whole.
  const std::uint64_t wanted = limit + 1;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file.size, limit) + 1));
  char chunk[1 << 16];
  while (bytes.size() < wanted) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, wanted - bytes.size()));
    ssize_t got = ::read(file.descriptor.get(), chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  if (bytes.size() > limit) return fail("JSON exceeds the metadata size limit.");

  return json_input::parse(bytes);
}

Result<fs::path> contained_file(const fs::path& folder, std::string_view relative) {
  return check_contained(folder, relative);
}

Result<std::uint64_t> copy_file(const fs::path& source, const fs::path& target) {
  auto opened = open_regular(source, LastLink::follow);
  if (!opened) return fail(opened.error());
  return copy_file(*opened, target);
}

Result<std::uint64_t> copy_file(const OpenFile& source, const fs::path& target) {
  bool created = false;
  return internal::copy_file(source, target, created);
}

Result<std::uint64_t> internal::copy_file(const OpenFile& source, const fs::path& target, bool& created) {
  created = false;
  const auto expected = source.size;

  Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.get() < 0) return fail_errno(errno);
  created = true;

  std::vector<char> buffer(1 << 20);
  std::uint64_t copied = 0;
  while (true) {
    ssize_t got = ::read(source.descriptor.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (got == 0) break;
    int error = 0;
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(got), error)) {
      return fail_errno(error);
    }
    copied += static_cast<std::uint64_t>(got);
  }
  if (copied != expected) return fail("Source changed while being copied. Import again.");
  if (::fsync(out.get()) != 0) return fail_errno(errno);
  return copied;
}

}  // namespace store
