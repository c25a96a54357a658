// The size rule measures the document as compact JSON, byte for byte as nlohmann writes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "validation/compact_size.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;

constexpr std::size_t kLimit = 16u * 1024u * 1024u;

// The fixture with its description padded so that its compact form is exactly `bytes` long. The
// padding starts with text whose written length differs from its length in memory (a two-byte
// letter, escaped characters, a control character) so the count is tested on what is written.
json padded_to(std::size_t bytes) {
  json document = validation_test::valid_document();
  const std::string lead = "\xC3\xA9\n\x01\"\\\t\xE2\x82\xAC";
  document["graph"]["description"] = lead;
  const std::size_t base = document.dump().size();
  document["graph"]["description"] = lead + std::string(bytes - base, 'x');
  return document;
}

TEST(SizeRule, ExactlySixteenMebibytesPasses) {
  const json document = padded_to(kLimit);
  ASSERT_EQ(document.dump().size(), kLimit);
  const auto result = validation::validate(document);
  EXPECT_TRUE(result.has_value()) << result.error();
}

TEST(SizeRule, OneByteMoreIsRefused) {
  const json document = padded_to(kLimit + 1);
  ASSERT_EQ(document.dump().size(), kLimit + 1);
  const auto result = validation::validate(document);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Graph metadata exceeds the 16 MiB limit.");
}

TEST(SizeRule, ComesAfterIconsAndBeforeIds) {
  json unknown_icon = padded_to(kLimit + 1);
  unknown_icon["nodeTypes"][1]["visual"]["name"] = "no-such-icon";
  EXPECT_EQ(validation::validate(unknown_icon).error(), "Unknown node icon.");

  json duplicate = padded_to(kLimit + 100);
  duplicate["nodes"].push_back(duplicate["nodes"][0]);
  ASSERT_GT(duplicate.dump().size(), kLimit);
  EXPECT_EQ(validation::validate(duplicate).error(), "Graph metadata exceeds the 16 MiB limit.");
}

TEST(CompactSize, CountsWhatDumpWrites) {
  const json values = json::parse(R"({
    "floats": [0.1, 1.0, -2.5e-300, 1e300, 123456789.125, 3.0e10],
    "integers": [0, -1, 9223372036854775807, -9223372036854775808, 18446744073709551615],
    "texts": ["", "plain", "\u00e9\u20ac\ud83d\ude00", "quote \" slash \\ / tab \t", "\u0000\u001f\u007f"],
    "nested": {"empty object": {}, "empty array": [], "null": null, "flags": [true, false]}
  })");
  EXPECT_EQ(validation::compact_size(values).value(), values.dump().size());
  EXPECT_EQ(validation::compact_size(json::object()).value(), 2u);
}

// Strings built from the bytes that matter (escapes, controls, every kind of UTF-8 lead and
// continuation byte, well-formed or not) at every offset: the count must equal dump()'s length,
// and must fail exactly where dump() refuses the text.
TEST(CompactSize, AgreesWithDumpOnEveryKindOfText) {
  const std::vector<std::string> pieces = {
      "a", "abcdefgh", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", std::string(1, '\0'), "\x01", "\x1f",
      "\x7f", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF",
      // malformed: lone continuation, overlong forms, surrogate, beyond U+10FFFF, bad leads, cut short
      "\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF0\x80\x80\xAF", "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98"};
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    const json value = {{text, text}, {"list", {text, 1.5, -3, nullptr, true}}};
    std::optional<std::size_t> expected;
    try {
      expected = value.dump().size();
    } catch (const json::type_error&) {
    }
    const auto counted = validation::compact_size(value);
    const json bytes = json::binary_t({text.begin(), text.end()});
    ASSERT_EQ(counted.has_value(), expected.has_value()) << bytes;
    if (expected) {
      ASSERT_EQ(*counted, *expected) << bytes;
    }
  }
}

// The parser accepts any nesting; measuring it must not recurse once per level.
TEST(CompactSize, DeepNestingIsCountedWithoutRecursion) {
  constexpr std::size_t depth = 300'000;
  const json value = json::parse(std::string(depth, '[') + std::string(depth, ']'));
  EXPECT_EQ(validation::compact_size(value).value(), 2 * depth);
}

// An unknown member may hold any value, however deeply nested; judging such a document must not
// recurse once per level (nlohmann's own dump() would overflow the stack here).
TEST(SizeRule, DeeplyNestedUnknownMemberIsJudgedWithoutRecursion) {
  constexpr std::size_t depth = 300'000;
  json document = validation_test::valid_document();
  document["extra"] = json::parse(std::string(depth, '[') + std::string(depth, ']'));
  const auto result = validation::validate(document);
  EXPECT_TRUE(result.has_value() || !result.error().empty());
}

}  // namespace
