#include "export/zip_sources.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/files.hpp"

namespace exporting {

// ---- the archive file -------------------------------------------------------------------------

zip_source_t* ArchiveFile::source(zip_error_t* error) { return zip_source_function_create(&callback, this, error); }

zip_int64_t ArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<ArchiveFile*>(self)->handle(data, length, command);
}

zip_int64_t ArchiveFile::failed(int system_error) {
  copy_.fail(in_folder(store::system_error_text(system_error), folder_));
  zip_error_set(&error_, ZIP_ER_WRITE, system_error);
  return -1;
}

zip_int64_t ArchiveFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // The archive is new: libzip then starts an empty one instead of reading this file.
      zip_error_set(&error_, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_BEGIN_WRITE:
      if (::ftruncate(file_.get(), 0) != 0 || ::lseek(file_.get(), 0, SEEK_SET) < 0) return failed(errno);
      return 0;
    case ZIP_SOURCE_WRITE: {
      auto written = write_all(file_, static_cast<const char*>(data), static_cast<std::size_t>(length));
      if (!written) {
        copy_.fail(in_folder(written.error(), folder_));
        zip_error_set(&error_, ZIP_ER_WRITE, 0);
        return -1;
      }
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
      if (args == nullptr) return -1;
      if (::lseek(file_.get(), static_cast<off_t>(args->offset), args->whence) < 0) return failed(errno);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = ::lseek(file_.get(), 0, SEEK_CUR);
      if (at < 0) return failed(errno);
      return static_cast<zip_int64_t>(at);
    }
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:  // the export removes its temporary file itself
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_OPEN:
      read_at_ = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const ssize_t got = ::pread(file_.get(), data, static_cast<std::size_t>(length), static_cast<off_t>(read_at_));
      if (got < 0) return failed(errno);
      read_at_ += static_cast<zip_uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_SEEK: {
      const off_t end = ::lseek(file_.get(), 0, SEEK_END);
      if (end < 0) return failed(errno);
      const zip_int64_t at = zip_source_seek_compute_offset(read_at_, static_cast<zip_uint64_t>(end), data, length, &error_);
      if (at < 0) return -1;
      read_at_ = static_cast<zip_uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(read_at_);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// ---- one attachment ---------------------------------------------------------------------------

zip_source_t* AttachmentSource::source(zip_t* archive) { return zip_source_function(archive, &callback, this); }

zip_int64_t AttachmentSource::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<AttachmentSource*>(self)->handle(data, length, command);
}

zip_int64_t AttachmentSource::failed(std::string message) {
  copy_.fail(std::move(message));
  zip_error_set(&error_, ZIP_ER_READ, 0);
  return -1;
}

zip_int64_t AttachmentSource::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      // A large entry's size is not told: libzip then writes the entry in large-file mode (ZIP64
      // sizes) from its local header on. (libzip 1.7 still writes the central directory record of
      // an entry of exactly 0xFFFFFFFF bytes without its sizes; mend_zip64_records puts them in.)
      if (!large()) {
        stat->valid = ZIP_STAT_SIZE;
        stat->size = planned_.size;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: {
      // The entry starts here: libzip opens a source when it comes to write its data.
      if (auto stop = cancelled(copy_.cancel); !stop) return failed(stop.error());
      auto opened = stored_files_.open(planned_.stored);
      if (!opened) return failed(opened.error());
      file_ = std::move(opened->descriptor);
      copied_ = 0;
      served_ = buffered_ = 0;
      return 0;
    }
    case ZIP_SOURCE_READ:
      return read(data, length);
    case ZIP_SOURCE_CLOSE:
      file_.close();
      return 0;
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// libzip asks for small pieces; the file is read in chunks of up to 256 KiB and each chunk handed
// over piece by piece. When libzip asks again after the last piece of a chunk, that chunk has been
// written into the entry: it is counted and reported then, before the next chunk is read.
zip_int64_t AttachmentSource::read(void* data, zip_uint64_t length) {
  if (served_ == buffered_) {
    if (buffered_ > 0) {
      copy_.completed += buffered_;
      copy_.report(entry_);
      served_ = buffered_ = 0;
    }
    if (auto stop = cancelled(copy_.cancel); !stop) return failed(stop.error());
    auto got = read_some(file_, copy_.buffer.data(), copy_.buffer.size());
    if (!got) return failed(got.error());
    copied_ += *got;
    const bool ended = *got == 0;
    if (copied_ > planned_.size || (ended && copied_ != planned_.size)) {
      return failed("Attachment changed during export: " + entry_);
    }
    if (ended) return 0;
    buffered_ = *got;
  }
  const auto piece = std::min<std::size_t>(buffered_ - served_, static_cast<std::size_t>(length));
  std::memcpy(data, copy_.buffer.data() + served_, piece);
  served_ += piece;
  return static_cast<zip_int64_t>(piece);
}

}  // namespace exporting
