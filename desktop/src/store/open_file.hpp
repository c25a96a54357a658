#pragma once
// Opening files that someone else may be changing while we look. A path that was checked and is
// then opened again by name can be something else by the time it is opened: a link to a file
// outside the folder, or a FIFO whose open never returns. So files are opened once, and everything
// that follows (the checks and the reading) uses that descriptor:
// - open_folder: a folder to resolve paths below it; the folder itself may be reached through a link;
// - open_contained: a regular file at a relative path below an open folder, each segment opened
//   relative to the one above without following a link, so the file is inside the folder
//   (open_contained_folder: the same for a folder);
// - open_regular: a regular file by its path, the last component optionally refused as a link.
// Nothing here waits on a FIFO or opens a device: a file is opened without blocking, and only after
// its own metadata said it is a regular file; what the open descriptor then reports is what counts.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::string_view unsafe_path_message = "Unsafe managed path.";
inline constexpr std::string_view link_refused_message = "Symbolic links are not accepted in projects.";
inline constexpr std::string_view not_regular_message = "File escapes its project or is not a regular file.";

// A file descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void close();

 private:
  int fd_ = -1;
};

// A regular file open for reading, with what its open descriptor reported.
struct OpenFile {
  Descriptor descriptor;
  std::uint64_t size = 0;
  std::filesystem::path path;  // how it was reached, for messages and for the caller's records
};

// The folder, opened only to resolve paths below it (no read permission needed, never blocks).
std::expected<Descriptor, std::string> open_folder(const std::filesystem::path& folder);

// The regular file at `relative` (segments separated by '/') below an open folder whose path is
// `folder_path`. Failures: unsafe_path_message for an empty, "." or ".." segment or one holding
// ':', '\' or NUL; link_refused_message when a segment is a symbolic link; not_regular_message when
// the last is not a regular file; otherwise the system's error text.
std::expected<OpenFile, std::string> open_contained(const Descriptor& folder, const std::filesystem::path& folder_path,
                                                    std::string_view relative);
// The same below a folder given by its path; the answer's path is canonical.
std::expected<OpenFile, std::string> open_contained(const std::filesystem::path& folder, std::string_view relative);

// The folder at `relative` below an open folder, each segment opened relative to the one above
// without following a link. Failures as open_contained's; a segment that is not a folder gives the
// system's error text.
std::expected<Descriptor, std::string> open_contained_folder(const Descriptor& folder, std::string_view relative);

// Only checks what open_contained would open, without opening the file: the canonical path of the
// regular file at `relative` below `folder`, or the same failures.
std::expected<std::filesystem::path, std::string> check_contained(const std::filesystem::path& folder,
                                                                  std::string_view relative);

enum class LastLink { follow, refuse };

// A regular file by its path. Anything else, and a link as the last component when refused, fails
// with `refusal`; other failures are the system's error text.
std::expected<OpenFile, std::string> open_regular(const std::filesystem::path& file, LastLink last_link,
                                                  std::string_view refusal = not_regular_message);

}  // namespace store
