// The icon catalogue the program carries, and validation's first use from several threads at once
// (each test runs in its own process, so this really is the first use).
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "embedded/icon_names.hpp"
#include "fixture.hpp"
#include "validation/validation.hpp"

namespace {

TEST(IconCatalogue, HoldsTheSortedCatalogueNames) {
  const auto names = nlohmann::json::parse(embedded::icon_names_json()).get<std::vector<std::string>>();
  ASSERT_EQ(names.size(), 2122u);
  EXPECT_EQ(names.front(), "aarrow-down");
  EXPECT_EQ(names.back(), "zoom-out");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
  for (const char* name : {"alarm-clock", "axis3-d", "axis3d", "arrow-down-az", "file-search2", "circle-alert"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
  }
}

TEST(FirstUse, ConcurrentCallersAllGetTheSameAnswer) {
  const nlohmann::json document = validation_test::valid_document();
  nlohmann::json unknown_icon = document;
  unknown_icon["nodeTypes"][1]["visual"]["name"] = "alarm-clocks";
  std::vector<int> outcomes(16, -1);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    threads.emplace_back([&, i] {
      const auto result = validation::validate(i % 2 ? unknown_icon : document);
      outcomes[i] = i % 2 ? (!result && result.error() == "Unknown node icon.") : result.has_value();
    });
  }
  for (auto& thread : threads) thread.join();
  for (int outcome : outcomes) EXPECT_EQ(outcome, 1);
}

}  // namespace
