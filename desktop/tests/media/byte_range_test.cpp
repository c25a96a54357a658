// The range rule at sizes no test file can have: no sum may wrap near the 64-bit limit.
#include "media/byte_range.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace {

using media::ByteSpan;
using media::byte_range;

constexpr auto max = std::numeric_limits<std::uint64_t>::max();

TEST(ByteRange, ClipsWithoutWrappingAtTheLargestSizes) {
  EXPECT_EQ(byte_range("bytes=-1", max), (ByteSpan{max - 1, max - 1}));
  EXPECT_EQ(byte_range("bytes=18446744073709551613-", max), (ByteSpan{max - 2, max - 1}));
  EXPECT_EQ(byte_range("bytes=18446744073709551000-18446744073709551615", max),
            (ByteSpan{18446744073709551000ull, max - 1}));
  EXPECT_EQ(byte_range("bytes=18446744073709551614-", max), (ByteSpan{max - 1, max - 1}));
  EXPECT_EQ(byte_range("bytes=18446744073709551615-", max), std::nullopt);
  EXPECT_EQ(byte_range("bytes=1-", max), (ByteSpan{1, media::part_limit}));
}

}  // namespace
