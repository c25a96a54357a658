#pragma once
// The mending of the central directory that libzip 1.7 writes for an entry whose size (or whose
// local header's offset) is exactly 0xFFFFFFFF. libzip puts 0xFFFFFFFF into the record's 32-bit
// field, which tells a reader to take the value from the record's ZIP64 extra field, but writes the
// value there only when it is larger than 0xFFFFFFFF; every reader then refuses the record. This
// rewrites the central directory of such an archive with each record's ZIP64 extra field holding
// exactly the values its 32-bit fields defer to, and the end records after it to match. (Records
// after an entry of exactly 0xFFFFFFFF bytes that need the extra field for their offset defer their
// sizes to it too, which Info-ZIP's unzip expects there.)
#include <cstdint>
#include <vector>

#include "export/file_io.hpp"

namespace exporting {

// Mends the finished archive in `file`, whose entries (in order) hold `sizes` bytes each, all
// stored uncompressed. An archive whose records are right is left byte for byte as it is; one laid
// out otherwise than libzip writes it is left as well, for the read-back to judge.
Result<void> mend_zip64_records(const File& file, const std::vector<std::uint64_t>& sizes);

}  // namespace exporting
