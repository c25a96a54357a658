/*
 * Compiles small JSON Schemas and checks three kinds of answer: the refusal a bad schema gets,
 * whether an instance is valid, and the text of the first error with its location. Compiling comes
 * first and gives either a schema or an error message; the compiled schema then judges instances
 * through valid and first_error, again and again, even from several threads without a lock. Tables
 * of cases drive the broader checks, and single instances probe numbers, string lengths, recursion
 * and very long strings. Messages are compared as text, so a change of wording in the validator
 * must be made here too.
 */
#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_schema/json_schema.hpp"

namespace {

using json_schema::Schema;
using nlohmann::json;

// For schemas that are expected to compile. Tests that need the refusal itself, or want to stop at
// once on one, call Schema::compile directly. The message is read only when there is no schema,
// since a result holds one or the other.
Schema compiled(const json& schema) {
  auto result = Schema::compile(schema);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
  return std::move(*result);
}

// Compiles the schema anew on each call. "(valid)" stands for the absence of an error, so an
// instance that passes by mistake shows up as a plain text mismatch; it cannot be taken for a real
// message in the table, as those start with "/".
std::string error_of(const json& schema, const json& instance) {
  return compiled(schema).first_error(instance).value_or("(valid)");
}

// A keyword the validator does not know or support makes compiling fail instead of being ignored,
// so a misspelt "pattern" cannot silently switch a check off. The path before the colon leads to
// the schema that holds the keyword, with "/" for the root: "patern" inside property a is reported
// at /properties/a.
TEST(JsonSchemaCompile, RefusesWhatItCannotHonour) {
  struct Case {
    const char* schema;
    const char* error;
  };
  // Some errors are only the stable part of the message, without the location or the closing
  // reason. In the loop row a refers to b and b, through allOf, back to a: both apply to the same
  // instance, so checking would never end. A "$ref" to the root below "items" is accepted further
  // down, because each round moves to a smaller part of the instance.
  const Case cases[] = {
      {R"({"tpye": "string"})", R"(/: unknown keyword "tpye")"},
      {R"({"properties": {"a": {"patern": "x"}}})", R"(/properties/a: unknown keyword "patern")"},
      {R"({"$defs": {"x": {"items": [{"type": "string"}]}}})",
       R"(/$defs/x/items: a schema must be an object or a boolean)"},
      {R"({"contains": {"type": "string"}})", R"(/: keyword "contains" is not supported)"},
      {R"({"pattern": "a("})", "/: invalid pattern a(: "},
      {R"({"patternProperties": {"[a-": {}}})", "/patternProperties: invalid pattern [a-: "},
      {R"({"pattern": "\\Qa.b\\E"})", "/: invalid pattern \\Qa.b\\E: invalid escape \\Q"},
      {R"({"pattern": "(?i)a"})", "/: invalid pattern (?i)a: invalid group"},
      {R"({"$defs": {"a": {"$id": "a.json"}}})", R"(/$defs/a: "$id" below the root)"},
      {R"({"$ref": "other.json#/x"})", R"(/: "$ref" other.json#/x points outside this schema)"},
      {R"({"$ref": "#thing"})", R"(/: "$ref" #thing uses an anchor)"},
      {R"({"$ref": "#/$defs/missing"})", R"(/: "$ref" #/$defs/missing points at nothing)"},
      {R"({"$defs": {"a": {"$ref": "#/$defs/b"}, "b": {"allOf": [{"$ref": "#/$defs/a"}]}}})",
       "forms a loop that never descends into the instance"},
      {R"({"$ref": "#"})", "forms a loop"},
      {R"({"type": "text"})", R"(/: "type" must name one or more distinct types)"},
      {R"({"minLength": -1})", R"(/: "minLength" must be a non-negative integer)"},
      {R"({"$schema": "http://json-schema.org/draft-07/schema#"})", "unsupported dialect"},
  };
  for (const auto& c : cases) {
    auto result = Schema::compile(json::parse(c.schema));
    // Stops the test here if the schema compiled, because the next line reads error(), which only
    // a failed result has.
    ASSERT_FALSE(result.has_value()) << c.schema;
    EXPECT_NE(result.error().find(c.error), std::string::npos) << c.schema << " -> " << result.error();
  }
}

// Names under "properties" and "$defs" are chosen by the schema's writer, and what stands under
// "const", "enum", "default" and "examples" is plain data, so neither is checked as a keyword.
// "contains" is refused as a keyword in the table above, yet passes here as a property name. The
// "$ref" repeats the root's "$id" before its "#", so it counts as pointing inside this schema.
TEST(JsonSchemaCompile, KeywordLookalikesOutsideSchemaPositionsAreData) {
  const json schema = json::parse(R"({
    "$schema": "https://json-schema.org/draft/2020-12/schema",
    "$id": "urn:example:root", "title": "t", "description": "d", "$comment": "c",
    "default": {"bogus": 1}, "examples": [{"bogus": 2}], "deprecated": true, "format": "uri",
    "properties": {"bogus": {"const": {"alsoBogus": true}}, "contains": {"enum": [{"x": 1}]}},
    "$defs": {"ok": {"readOnly": true, "writeOnly": false}},
    "$ref": "urn:example:root#/$defs/ok"
  })");
  auto result = Schema::compile(schema);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(result->valid(json::parse(R"({"bogus": {"alsoBogus": true}, "contains": {"x": 1.0}})")));
  // The referenced definition accepts this instance, so the refusal shows that "properties" still
  // applies beside a "$ref".
  EXPECT_FALSE(result->valid(json::parse(R"({"contains": {"x": 2}})")));
}

// The image data URL of a node visual: the longest string the graph format carries.
TEST(JsonSchemaPattern, MillionsOfCharactersMatchWithoutExhaustingAStack) {
  const Schema schema = compiled(json::parse(R"({
    "type": "string", "maxLength": 1500000,
    "pattern": "^data:image/png;base64,[A-Za-z0-9+/]+={0,2}$"})"));
  const std::string prefix = "data:image/png;base64,";
  // Exactly at the limit: 22 characters of prefix, 1499977 times "A" and one "=" make 1500000.
  std::string url = prefix + std::string(1500000 - prefix.size() - 1, 'A') + "=";
  std::string too_long = url + "A";
  std::string broken = url;
  // This is the last "A", at index 1499998, just before the "=". The length stays within the
  // limit, so the pattern alone can refuse the string.
  broken[broken.size() - 2] = '!';  // fails only after scanning almost everything

  // Filled in by the thread and read only after the join, which keeps the expectations on the
  // test's own thread.
  struct Results {
    bool url, too_long, broken;
  } results{};
  // A pthread takes a single pointer, so everything it needs is bundled here. The pointers lead to
  // locals of this test, which outlive the thread because it is joined before they go.
  struct Job {
    const Schema* schema;
    const std::string *url, *too_long, *broken;
    Results* out;
  } job{&schema, &url, &too_long, &broken, &results};
  // A thread with a small stack shows the match needs no deep recursion.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 128 KiB is less than a tenth of the string's length, so a matcher that used even one byte of
  // stack per character would overflow it.
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(
                   &thread, &attributes,
                   [](void* arg) -> void* {
                     auto* j = static_cast<Job*>(arg);
                     j->out->url = j->schema->valid(*j->url);
                     j->out->too_long = j->schema->valid(*j->too_long);
                     j->out->broken = j->schema->valid(*j->broken);
                     return nullptr;
                   },
                   &job));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(results.url);
  EXPECT_FALSE(results.too_long);
  EXPECT_FALSE(results.broken);
  // The added "A" after "=" breaks the pattern as well; the length is the failure that gets
  // reported.
  EXPECT_EQ(schema.first_error(too_long), "/: must be at most 1500000 characters long");
}

// A pattern may match anywhere in the string unless it is anchored, which is why "\S" accepts " x
// ".
TEST(JsonSchemaPattern, FollowsEcmaScriptSemantics) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  // In the last two rows the lookahead after each slash refuses a segment that is exactly "." or
  // "..". In "assets/a/../b" it sees two dots followed by a slash and fails; in "assets/a/.b" the
  // dot is followed by "b", so the segment is allowed.
  const Case cases[] = {
      {"\\S", "\u00a0\u2003\ufeff", false},  // ECMA's \s covers Unicode spaces
      {"\\S", " x ", true},
      {"^[\\S]+$", "a\u00a0", false},
      {"^[^\\S]$", "\u3000", true},
      {"^[^a\\S]$", "a", false},
      {"^[a\\S]$", " ", false},
      {"^\\d$", "\u0663", false},  // ASCII digits only
      {"^\\w+$", "\u00e9", false},
      {"^a$", "a\n", false},  // $ is the very end
      {"^.$", "\u2028", false},  // . stops at line terminators
      {"^.$", "\u00e9", true},   // and takes whole code points
      {"^\\u00e1$", "\u00e1", true},
      {"^\\uD83D\\uDE00$", "\U0001F600", true},
      {"^\\u{1F600}$", "\U0001F600", true},
      {"^\\p{Letter}+$", "\u03c0x", true},
      {"^\\p{Lu}$", "a", false},
      {"[]", "a", false},
      {"^[^]$", "\n", true},
      {"^\\v$", "\x0b", true},
      {"^(a)\\1$", "aa", true},
      {"^assets/(?!\\.{1,2}(?:/|$))[A-Za-z0-9._-]+(?:/(?!\\.{1,2}(?:/|$))[A-Za-z0-9._-]+)*$", "assets/a/../b", false},
      {"^assets/(?!\\.{1,2}(?:/|$))[A-Za-z0-9._-]+(?:/(?!\\.{1,2}(?:/|$))[A-Za-z0-9._-]+)*$", "assets/a/.b", true},
  };
  // Values built in memory can hold bytes that are not UTF-8; they fail instead of reaching PCRE2.
  const Schema any = compiled({{"pattern", "a"}});
  // An overlong form, an encoded surrogate, a code point past U+10FFFF and a cut sequence. Each
  // string begins with the "a" the pattern looks for, so only the encoding can make it fail.
  for (const char* bad : {"a\xC0\x80", "a\xED\xA0\x80", "a\xF4\x90\x80\x80", "a\xE2\x82"}) {
    EXPECT_EQ(any.first_error(json(std::string(bad))), "/: is not valid UTF-8");
  }
  EXPECT_TRUE(any.valid(json("\xF0\x9F\x98\x80 a \xE2\x82\xAC")));
  for (const auto& c : cases) {
    auto schema = Schema::compile(json{{"pattern", c.pattern}});
    ASSERT_TRUE(schema.has_value()) << c.pattern << ": " << schema.error();
    EXPECT_EQ(schema->valid(json(c.subject)), c.matches) << c.pattern << " on " << json(c.subject).dump();
  }
}

TEST(JsonSchemaErrors, NameTheLocationAndTheFailure) {
  // Three variants told apart by "kind". When none fits, the message quotes the failure of the
  // closest one, so a width of 513 is reported against the image variant's maximum of 512.
  const json visual = json::parse(R"({"oneOf": [
      {"type": "object", "additionalProperties": false, "required": ["kind"],
       "properties": {"kind": {"const": "shape"}}},
      {"type": "object", "additionalProperties": false, "required": ["kind", "name"],
       "properties": {"kind": {"const": "icon"}, "name": {"type": "string"}}},
      {"type": "object", "additionalProperties": false, "required": ["kind", "width"],
       "properties": {"kind": {"const": "image"}, "data": {"maxLength": 3},
                      "width": {"type": "integer", "maximum": 512}}}]})");
  // Here "kind" is a const in one variant and an enum in the other, and a false schema forbids a
  // property. A "graph" step with an id fails both variants: the first on "id", the second on
  // "kind". The first is the closest, as its "kind" fits.
  const json step = json::parse(R"({"oneOf": [
      {"type": "object", "required": ["kind"],
       "properties": {"kind": {"const": "graph"}, "id": false, "autoAdvance": {"type": "boolean"}}},
      {"type": "object", "required": ["kind", "id"],
       "properties": {"kind": {"enum": ["node", "edge"]}, "id": {"type": "string"}, "autoAdvance": false}}]})");
  struct Case {
    json schema;
    json instance;
    const char* error;
  };
  // nlohmann reads a brace list as an object when every element is a pair led by a string, and as
  // an array otherwise; empty arrays are spelled json::array(), since bare braces give null. Item
  // numbers in the messages count from 0 but variants from 1. In a location "/" within a name
  // becomes "~1" and "~" becomes "~0", so "a/b~c" reads "a~1b~0c".
  const Case cases[] = {
      {{{"properties", {{"graph", {{"required", {"id", "title"}}}}}}}, {{"graph", {{"id", "g"}}}},
       R"(/graph: required property "title" is missing)"},
      {{{"properties", {{"nodes", {{"items", {{"properties", {{"label", {{"pattern", "\\S"}}}}}}}}}}}},
       {{"nodes", {{{"label", "a"}}, {{"label", "b"}}, {{"label", "c"}}, {{"label", " "}}}}},
       R"(/nodes/3/label: does not match the pattern \S)"},
      {{{"type", "object"}}, json::array(), "/: expected an object, found an array"},
      {{{"properties", {{"a", {{"type", {"string", "null"}}}}}}}, {{"a", 1.5}},
       "/a: expected a string or null, found a number"},
      {{{"properties", {{"size", {{"type", "integer"}}}}}}, {{"size", 1.5}},
       "/size: expected an integer, found a number"},
      {{{"properties", {{"schemaVersion", {{"const", 1}}}}}}, {{"schemaVersion", "1"}},
       "/schemaVersion: must be 1"},
      {{{"enum", {"circle", "diamond", "square"}}}, "star",
       R"(/: must be one of "circle", "diamond", "square")"},
      {{{"maximum", 36}}, 37, "/: must be at most 36"},
      {{{"exclusiveMinimum", 0.5}}, 0.5, "/: must be greater than 0.5"},
      {{{"maxLength", 3}}, "abcd", "/: must be at most 3 characters long"},
      {{{"minItems", 1}}, json::array(), "/: must have at least 1 item"},
      {{{"uniqueItems", true}}, {1, 2, 1.0}, "/: must not contain equal items (items 0 and 2 are equal)"},
      {{{"additionalProperties", false}, {"properties", {{"a", true}}}}, {{"a", 1}, {"b", 2}},
       R"(/: property "b" is not allowed)"},
      {{{"properties", {{"id", false}}}}, {{"id", "x"}}, R"(/: property "id" is not allowed)"},
      {{{"prefixItems", {true}}, {"items", false}}, {1, 2}, "/: must have at most 1 item"},
      {{{"properties", {{"properties", {{"propertyNames", {{"pattern", "\\S"}}}}}}}},
       {{"properties", {{" ", "x"}}}},
       R"(/properties: property name " " is invalid: does not match the pattern \S)"},
      {{{"additionalProperties", {{"type", "string"}}}}, {{"a/b~c", 1}},
       "/a~1b~0c: expected a string, found a number"},
      {{{"if", {{"required", {"transcriptId"}}}}, {"then", {{"properties", {{"mime", {{"pattern", "^audio/"}}}}}}}},
       {{"transcriptId", "t"}, {"mime", "video/mp4"}}, "/mime: does not match the pattern ^audio/"},
      {{{"not", {{"type", "string"}}}}, "x", R"(/: must not match the schema given under "not")"},
      {visual, {{"kind", "image"}, {"width", 513}},
       "/: does not match any of the allowed variants (closest: /width: must be at most 512)"},
      {visual, {{"kind", "icon"}}, R"(/: does not match any of the allowed variants (closest: required property "name" is missing))"},
      // The variant that "kind" names is the closest even when another member fails first.
      {visual, {{"kind", "image"}, {"data", "abcd"}, {"width", 1}},
       "/: does not match any of the allowed variants (closest: /data: must be at most 3 characters long)"},
      {step, {{"kind", "graph"}, {"id", "n"}},
       R"(/: does not match any of the allowed variants (closest: property "id" is not allowed))"},
      {step, {{"kind", "node"}, {"id", "n"}, {"autoAdvance", true}},
       R"(/: does not match any of the allowed variants (closest: property "autoAdvance" is not allowed))"},
      {{{"oneOf", {{{"type", "number"}}, {{"minimum", 0}}}}}, 3,
       "/: matches more than one of the allowed variants (1 and 2)"},
      {false, 1, "/: is not allowed here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.schema, c.instance), c.error) << c.schema.dump();
  }
}

TEST(JsonSchemaStrings, LengthCountsCodePointsNotBytes) {
  const Schema schema = compiled({{"minLength", 2}, {"maxLength", 3}});
  EXPECT_TRUE(schema.valid("\u00e9\u00e9"));               // 4 bytes, 2 characters
  EXPECT_TRUE(schema.valid("\U0001F600\U0001F600\U0001F600"));  // 12 bytes, 3 characters
  // Rules out counting UTF-16 units too: this one character takes two of them and would reach the
  // minimum.
  EXPECT_FALSE(schema.valid("\U0001F600"));                  // 4 bytes, 1 character
  EXPECT_FALSE(schema.valid("\u00e9\u00e9\u00e9\u00e9"));    // 8 bytes, 4 characters
}

TEST(JsonSchemaNumbers, CompareByMathematicalValue) {
  EXPECT_TRUE(compiled({{"const", 1}}).valid(1.0));
  EXPECT_TRUE(compiled({{"const", {{"a", {1, 2}}}}}).valid(json::parse(R"({"a": [1.0, 2.0]})")));
  EXPECT_FALSE(compiled({{"const", 1}}).valid(true));
  EXPECT_TRUE(compiled({{"enum", {json::array({1}), "x"}}}).valid(json::parse("[1.0]")));
  EXPECT_TRUE(compiled({{"const", 0}}).valid(-0.0));
  // The largest unsigned 64-bit value, which fits neither a signed integer nor, exactly, a double.
  EXPECT_TRUE(compiled({{"const", 18446744073709551615ull}}).valid(json::parse("18446744073709551615")));
  // 2^53 + 1 against 2^53. Turning the integer into a double would round it to 2^53 and make the
  // two look equal.
  EXPECT_FALSE(compiled({{"const", 9007199254740993ll}}).valid(9007199254740992.0));
  EXPECT_TRUE(compiled({{"type", "integer"}}).valid(1.0));
  EXPECT_FALSE(compiled({{"type", "integer"}}).valid(1.5));
  EXPECT_TRUE(compiled({{"maximum", 18446744073709551615ull}}).valid(json::parse("18446744073709551615")));

  const Schema unique = compiled({{"uniqueItems", true}});
  EXPECT_FALSE(unique.valid(json::parse("[1, 1.0]")));
  EXPECT_FALSE(unique.valid(json::parse(R"([{"a": 1}, {"a": 1.0}])")));
  // Equality never crosses types: 1, true and "1" are three different items.
  EXPECT_TRUE(unique.valid(json::parse("[1, true, \"1\", [1], {\"1\": 1}]")));
  json many = json::array();
  for (int i = 0; i < 100; ++i) many.push_back(i);
  EXPECT_TRUE(unique.valid(many));
  // Lands at index 100 and equals the integer at index 42, so the message names that pair.
  many.push_back(42.0);
  EXPECT_EQ(unique.first_error(many), "/: must not contain equal items (items 42 and 100 are equal)");
}

TEST(JsonSchemaRefs, RecursiveSchemasDescendAndStopAtADepthBound) {
  const Schema tree = compiled(json::parse(R"({
    "type": "object", "required": ["value"],
    "properties": {"value": {"type": "number"}, "children": {"type": "array", "items": {"$ref": "#"}}}})"));
  EXPECT_TRUE(tree.valid(json::parse(R"({"value": 1, "children": [{"value": 2, "children": [{"value": 3}]}]})")));
  EXPECT_EQ(tree.first_error(json::parse(R"({"value": 1, "children": [{"value": 2, "children": [{}]}]})")),
            R"(/children/0/children/0: required property "value" is missing)");

  // Builds 5000 nested levels, each with a numeric value. The document fits the schema, so an
  // error can come only from the depth bound.
  json deep = {{"value", 0}};
  json* leaf = &deep;
  for (int i = 1; i < 5000; ++i) {
    (*leaf)["children"] = json::array({{{"value", i}}});
    // Moves on to the object just stored in the tree, so that the next round nests inside it.
    leaf = &(*leaf)["children"][0];
  }
  auto error = tree.first_error(deep);
  ASSERT_TRUE(error.has_value());
  // The exact bound is left open; it only has to lie below 5000 levels. The printed text is cut
  // because the location can grow by "/children/0" per level.
  EXPECT_NE(error->find("is nested too deeply to check"), std::string::npos) << error->substr(0, 100);
}

TEST(JsonSchemaThreads, OneCompiledSchemaServesManyThreads) {
  // Brings a reference, a pattern and a oneOf together, so the threads share each of these parts
  // of the compiled schema.
  const Schema schema = compiled(json::parse(R"({
    "type": "object", "required": ["items"],
    "properties": {"items": {"type": "array", "items": {"$ref": "#/$defs/item"}}},
    "$defs": {"item": {"type": "object", "required": ["id"],
      "properties": {"id": {"type": "string", "pattern": "^[a-z]+-[0-9]+$"},
                     "visual": {"oneOf": [{"required": ["kind"]}, {"required": ["name"]}]}}}}})"));
  json good = {{"items", json::array()}};
  for (int i = 0; i < 200; ++i) good["items"].push_back({{"id", "node-" + std::to_string(i)}, {"visual", {{"kind", 1}}}});
  json bad = good;
  // The capital "N" is outside [a-z], which makes item 150 the only invalid one.
  bad["items"][150]["id"] = "Node-150";
  const std::string bad_error = R"(/items/150/id: does not match the pattern ^[a-z]+-[0-9]+$)";
  // Settles the expected message on one thread first, so a mismatch below points to the sharing.
  ASSERT_EQ(schema.first_error(bad), bad_error);

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        // Both calls only read the shared schema and instances. With 8 threads of 200 rounds the
        // pair is checked up to 1600 times, and the counter is atomic because any thread may raise
        // it.
        if (!schema.valid(good) || schema.first_error(bad) != bad_error) ++mismatches;
      }
    });
  }
  // The threads hold references to locals of this test, so all must end before the total is read
  // and those locals go.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
