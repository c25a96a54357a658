#include "export/zip64_records.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

namespace exporting {
namespace {

constexpr std::uint64_t max32 = 0xFFFFFFFFull;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t end64_signature = 0x06064b50;
constexpr std::uint32_t locator_signature = 0x07064b50;
constexpr std::uint16_t zip64_extra = 0x0001;
constexpr std::size_t central_fixed = 46;
constexpr std::size_t local_fixed = 30;
constexpr std::size_t end_fixed = 22;
constexpr std::size_t locator_size = 20;
constexpr std::size_t end64_fixed = 56;

std::uint64_t get(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void set(std::string& bytes, std::size_t at, int width, std::uint64_t value) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

void append(std::string& bytes, int width, std::uint64_t value) {
  bytes.append(static_cast<std::size_t>(width), '\0');
  set(bytes, bytes.size() - static_cast<std::size_t>(width), width, value);
}

// Exactly `size` bytes at `offset`; nothing when the file ends before.
Result<std::optional<std::string>> read_at(const File& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(file.get(), bytes.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) return std::optional<std::string>();
    got += static_cast<std::size_t>(n);
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<void> write_at(const File& file, std::uint64_t offset, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// One central record rewritten with the ZIP64 extra field its 32-bit fields call for, from the
// entry's true size and offset; nothing when the record is not one of the entry as written.
// With `sizes_in_extra`, a record that has the extra field at all defers its sizes to it as well:
// Info-ZIP's unzip takes the sizes of the record after an entry of exactly 0xFFFFFFFF bytes from
// the extra field whenever it has one.
std::optional<std::string> mended_record(const std::string& record, std::uint64_t size, std::uint64_t offset,
                                         bool sizes_in_extra) {
  const auto compressed = get(record, 20, 4);
  const auto uncompressed = get(record, 24, 4);
  const auto at = get(record, 42, 4);
  const auto disk = get(record, 34, 2);
  if (disk == 0xFFFF) return std::nullopt;
  if (compressed != std::min(size, max32) || uncompressed != std::min(size, max32) || at != std::min(offset, max32)) {
    return std::nullopt;
  }
  const std::size_t name = get(record, 28, 2);
  const std::size_t extra = get(record, 30, 2);
  const std::size_t comment = get(record, 32, 2);

  std::string out = record.substr(0, central_fixed + name);
  const bool sizes = size >= max32 || (sizes_in_extra && offset >= max32);
  if (sizes) {
    set(out, 20, 4, max32);
    set(out, 24, 4, max32);
  }
  std::string fields;
  if (sizes) {
    append(fields, 8, size);
    append(fields, 8, size);
  }
  if (at == max32) append(fields, 8, offset);
  std::string extras;
  if (!fields.empty()) {
    append(extras, 2, zip64_extra);
    append(extras, 2, fields.size());
    extras += fields;
  }
  // The other extra fields stay as they are, after the ZIP64 one.
  for (std::size_t at_field = 0; at_field + 4 <= extra;) {
    const auto id = get(record, central_fixed + name + at_field, 2);
    const std::size_t length = get(record, central_fixed + name + at_field + 2, 2);
    if (at_field + 4 + length > extra) return std::nullopt;
    if (id != zip64_extra) extras += record.substr(central_fixed + name + at_field, 4 + length);
    at_field += 4 + length;
  }
  if (extras.size() > 0xFFFF) return std::nullopt;
  set(out, 30, 2, extras.size());
  out += extras;
  out += record.substr(central_fixed + name + extra, comment);
  return out;
}

}  // namespace

Result<void> mend_zip64_records(const File& file, const std::vector<std::uint64_t>& sizes) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return os_failure(errno);
  const auto length = static_cast<std::uint64_t>(info.st_size);
  // libzip writes no archive comment: the end record closes the file.
  if (length < end_fixed + locator_size + end64_fixed) return {};
  auto end = read_at(file, length - end_fixed - locator_size - end64_fixed, end64_fixed + locator_size + end_fixed);
  if (!end) return std::unexpected(end.error());
  if (!*end) return {};
  std::string& tail = **end;
  const std::size_t end_at = end64_fixed + locator_size;
  const std::size_t locator_at = end64_fixed;
  if (get(tail, end_at, 4) != end_signature || get(tail, end_at + 20, 2) != 0) return {};
  // Without the ZIP64 end records no record can be large, and none needs mending.
  if (get(tail, locator_at, 4) != locator_signature || get(tail, 0, 4) != end64_signature) return {};
  const std::uint64_t end64_offset = length - end_fixed - locator_size - end64_fixed;
  if (get(tail, locator_at + 8, 8) != end64_offset || get(tail, 4, 8) != end64_fixed - 12) return {};
  const std::uint64_t count = get(tail, 32, 8);
  const std::uint64_t directory_size = get(tail, 40, 8);
  const std::uint64_t directory_offset = get(tail, 48, 8);
  if (count != sizes.size() || directory_offset + directory_size != end64_offset) return {};

  // Where each entry's local header stands: the headers and the stored data follow each other.
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = 0;
  for (const auto size : sizes) {
    auto header = read_at(file, at, local_fixed);
    if (!header) return std::unexpected(header.error());
    if (!*header || get(**header, 0, 4) != local_signature) return {};
    offsets.push_back(at);
    at += local_fixed + get(**header, 26, 2) + get(**header, 28, 2) + size;
  }
  if (at != directory_offset) return {};

  if (directory_size > sizes.size() * (central_fixed + 3 * 0xFFFF)) return {};
  auto directory = read_at(file, directory_offset, static_cast<std::size_t>(directory_size));
  if (!directory) return std::unexpected(directory.error());
  if (!*directory) return {};
  const std::string& old = **directory;
  std::string mended;
  std::size_t record_at = 0;
  bool after_exact = false;  // past an entry of exactly 0xFFFFFFFF bytes
  for (std::size_t index = 0; index < sizes.size(); ++index) {
    if (record_at + central_fixed > old.size() || get(old, record_at, 4) != central_signature) return {};
    const std::size_t record_size = central_fixed + get(old, record_at + 28, 2) + get(old, record_at + 30, 2) +
                                    get(old, record_at + 32, 2);
    if (record_at + record_size > old.size()) return {};
    auto record = mended_record(old.substr(record_at, record_size), sizes[index], offsets[index], after_exact);
    if (!record) return {};
    after_exact = after_exact || sizes[index] == max32;
    mended += *record;
    record_at += record_size;
  }
  if (record_at != old.size() || mended == old) return {};

  // The end records after the longer directory: its size, and where the ZIP64 end record now is.
  std::string records = tail;
  set(records, 40, 8, mended.size());
  set(records, locator_at + 8, 8, directory_offset + mended.size());
  if (get(records, end_at + 12, 4) != max32) set(records, end_at + 12, 4, std::min<std::uint64_t>(mended.size(), max32));
  mended += records;
  if (auto written = write_at(file, directory_offset, mended); !written) return written;
  if (::ftruncate(file.get(), static_cast<off_t>(directory_offset + mended.size())) != 0) return os_failure(errno);
  return {};
}

}  // namespace exporting
