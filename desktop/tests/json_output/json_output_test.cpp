// Outgoing JSON: text written once is passed on unchanged, or in the ASCII form the desktop channel
// sends, which must be the very text nlohmann writes with ensure_ascii for the same value.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_output/json_output.hpp"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using json_output::Value;

std::string ascii(std::string_view compact) {
  std::string out;
  json_output::append_ascii(out, compact);
  return out;
}

TEST(AppendAscii, WritesWhatEnsureAsciiWritesForTheSameValue) {
  const std::vector<json> values{
      "plain ASCII",
      "Caf\u00e9 \u2013 \u6771\u4eac",                       // two- and three-byte letters
      "\U0001F680 \U0001F600 \U00010000 \U0010FFFF",         // past U+FFFF: surrogate pairs
      "\u0080\u07ff\u0800\uffff\ufeff\u2028\u2029",          // the edges of each sequence length
      "quote \" backslash \\ slash / newline \n tab \t bell \x07 escape \x1b del \x7f",
      json::array({0, -1, 1.5, -0.25, 1e300, 5e-324, 0.1, 3.0, std::numeric_limits<std::uint64_t>::max(),
                   std::numeric_limits<std::int64_t>::min(), true, false, nullptr}),
      {{"k\u00e9y \U0001F511", {{"nested \x7f", json::array({"\u00e9", json::object()})}}}, {"empty", ""}},
  };
  for (const auto& value : values) {
    EXPECT_EQ(ascii(value.dump()), value.dump(-1, ' ', true)) << value.dump();
  }
}

TEST(AppendAscii, AppendsAndReplacesBytesThatAreNoUtf8) {
  std::string out = "[";
  json_output::append_ascii(out, "\"a\xc3\xa9\"");
  EXPECT_EQ(out, "[\"a\\u00e9\"");
  // A lone continuation byte, an overlong form, an encoded surrogate, a cut sequence at the end.
  EXPECT_EQ(ascii("\"\x80|\xc0\xaf|\xed\xa0\x80|\xe2\x82\""), "\"\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd\"");
}

TEST(Value, TextPassesUnchangedAndValuesKeepTheirKeyOrder) {
  const std::string text = "{\"z\":\"\u00e9\",\"a\":[1,2.5]}";
  EXPECT_EQ(Value::text(text).dump(false), text);
  EXPECT_EQ(Value::text(text).dump(true), "{\"z\":\"\\u00e9\",\"a\":[1,2.5]}");

  ordered_json value;
  value["z"] = "\u00e9";
  value["a"] = {1, 2.5};
  EXPECT_EQ(Value(value).dump(false), text);
  EXPECT_EQ(Value(value).dump(true), "{\"z\":\"\\u00e9\",\"a\":[1,2.5]}");
  EXPECT_EQ(Value().dump(true), "null");

  std::string out = "{\"value\":";
  Value::text("[true]").append_to(out, true);
  EXPECT_EQ(out, "{\"value\":[true]");
}

TEST(Value, AValueWithBytesThatAreNoUtf8IsWrittenWithReplacements) {
  const Value value(ordered_json("a\xff"));
  EXPECT_EQ(Value(value).dump(false), "\"a\xef\xbf\xbd\"");
  EXPECT_EQ(Value(value).dump(true), "\"a\\ufffd\"");
}

}  // namespace
