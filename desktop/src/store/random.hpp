#pragma once
// Random names: version-4 UUIDs in lower-case hexadecimal (session, file and folder names) and
// short runs of letters and digits (temporary names).
#include <cstddef>
#include <string>

namespace store {

std::string random_uuid();
std::string random_alnum(std::size_t count);

}  // namespace store
