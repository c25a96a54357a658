// What a validation costs beside parsing the same bytes, for a typical graph (about 45 KB) and
// for one just under the 16 MiB limit. The aim is that validating costs no more than parsing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "sample_graph.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;
using validation_bench::Shape;

constexpr std::size_t kLimit = 16u * 1024u * 1024u;

struct Sample {
  json document;
  std::string text;
};

Sample make(json document) {
  Sample sample{std::move(document), {}};
  sample.text = sample.document.dump();
  const auto result = validation::validate(sample.document);
  if (!result) {
    std::fprintf(stderr, "sample graph does not validate: %s\n", result.error().c_str());
    std::abort();
  }
  return sample;
}

const Sample& typical() {
  static const Sample sample = make(validation_bench::sample_graph(Shape{24, 33, 12, 32, 700, 370}));
  return sample;
}

// Many items with long notes, the graph description padded to just under the limit.
const Sample& largest() {
  static const Sample sample = [] {
    json document = validation_bench::sample_graph(Shape{4000, 6000, 400, 400, 2000, 1000});
    const std::size_t size = document.dump().size();
    if (size > kLimit - 1024) {
      std::fprintf(stderr, "the large sample is already %zu bytes\n", size);
      std::abort();
    }
    document["graph"]["description"] =
        document["graph"]["description"].get<std::string>() + std::string(kLimit - 1024 - size, 'x');
    return make(std::move(document));
  }();
  return sample;
}

void run_validate(benchmark::State& state, const Sample& sample) {
  for (auto _ : state) {
    auto result = validation::validate(sample.document);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.text.size()));
  state.counters["json_bytes"] = static_cast<double>(sample.text.size());
}

void run_parse(benchmark::State& state, const Sample& sample) {
  for (auto _ : state) {
    json parsed = json::parse(sample.text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.text.size()));
  state.counters["json_bytes"] = static_cast<double>(sample.text.size());
}

void BM_Validate_Typical(benchmark::State& state) { run_validate(state, typical()); }
void BM_Parse_Typical(benchmark::State& state) { run_parse(state, typical()); }
void BM_Validate_16MiB(benchmark::State& state) { run_validate(state, largest()); }
void BM_Parse_16MiB(benchmark::State& state) { run_parse(state, largest()); }

BENCHMARK(BM_Validate_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Validate_16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_16MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
