// The schema text the program carries: valid JSON, the declared dialect, compilable, and strict
// about unknown members only where the format says so.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_schema/json_schema.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;

// Parses afresh and returns by value, so each test has its own copy.
json schema() { return json::parse(validation::schema_text()); }

// Walks the schema depth first and appends the JSON pointer of each object whose
// additionalProperties is literally false; a schema or true in that place does not count. Keys are
// joined as they stand, without pointer escaping.
void closed_objects(const json& value, const std::string& pointer, std::vector<std::string>& found) {
  if (value.is_object()) {
    const auto member = value.find("additionalProperties");
    if (member != value.end() && *member == false) found.push_back(pointer);
    for (const auto& [key, child] : value.items()) closed_objects(child, pointer + "/" + key, found);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) closed_objects(value[i], pointer + "/" + std::to_string(i), found);
  }
}

TEST(SchemaText, IsADraft2020SchemaThatCompiles) {
  const json text = schema();
  EXPECT_EQ(text["$schema"], "https://json-schema.org/draft/2020-12/schema");
  EXPECT_EQ(text["title"], "Vantrel Graph folder format, version 1");
  const auto compiled = json_schema::Schema::compile(text);
  ASSERT_TRUE(compiled.has_value()) << compiled.error();
}

TEST(SchemaText, OnlyAppearanceAndVisualsRefuseUnknownMembers) {
  std::vector<std::string> found;
  closed_objects(schema(), "", found);
  // The comparison depends on order: nlohmann::json visits object members sorted by key and arrays
  // by index, so appearance comes before nodeVisual and oneOf/0 before oneOf/1.
  const std::vector<std::string> expected = {"/$defs/appearance", "/$defs/nodeVisual/oneOf/0",
                                             "/$defs/nodeVisual/oneOf/1", "/$defs/nodeVisual/oneOf/2"};
  EXPECT_EQ(found, expected);
}

TEST(SchemaText, CaptionIsDeprecated) {
  // On this non-const temporary a missing member reads as null, so a removed caption fails the
  // comparison and does not throw.
  EXPECT_EQ(schema()["$defs"]["attachment"]["properties"]["caption"]["deprecated"], true);
}

}  // namespace
