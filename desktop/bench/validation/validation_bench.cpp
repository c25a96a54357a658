// What a validation costs beside parsing the same bytes, for a typical graph (about 45 KB) and
// for one just under the 16 MiB limit. The aim is that validating costs no more than parsing.
// Two shapes that once cost the square of their size show that they now grow in step with it: one
// attachment path of many folders, and a plan whose steps all open attachments of one item.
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

// The typical graph with one more attachment at a path of state.range(0) folders.
Sample deep_path(std::int64_t depth) {
  json document = validation_bench::sample_graph(Shape{24, 33, 12, 32, 700, 370});
  std::string path = "assets/";
  for (std::int64_t i = 0; i < depth; ++i) path += "a/";
  document["attachments"].push_back({{"id", "deep"}, {"path", path + "b.jpg"}, {"name", "b.jpg"},
                                     {"mime", "image/jpeg"}, {"source", "Bench"}});
  return make(std::move(document));
}

// One node listing state.range(0) attachments, and as many plan steps each opening one of them.
Sample wide_plan(std::int64_t count) {
  json document = validation_bench::sample_graph(Shape{24, 33, 0, 0, 700, 370});
  json& node = document["nodes"][0];
  json& steps = document["navigation"]["steps"];
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string id = "file-" + std::to_string(i);
    document["attachments"].push_back({{"id", id}, {"path", "assets/" + id + ".png"}, {"name", id},
                                       {"mime", "image/png"}, {"source", "Bench"}});
    node["attachmentIds"].push_back(id);
    steps.push_back({{"kind", "node"}, {"id", node["id"]}, {"attachmentId", id}});
  }
  return make(std::move(document));
}

void BM_Validate_DeepPath(benchmark::State& state) {
  const Sample sample = deep_path(state.range(0));
  run_validate(state, sample);
}

void BM_Validate_WidePlan(benchmark::State& state) {
  const Sample sample = wide_plan(state.range(0));
  run_validate(state, sample);
}

void BM_Validate_Typical(benchmark::State& state) { run_validate(state, typical()); }
void BM_Parse_Typical(benchmark::State& state) { run_parse(state, typical()); }
void BM_Validate_16MiB(benchmark::State& state) { run_validate(state, largest()); }
void BM_Parse_16MiB(benchmark::State& state) { run_parse(state, largest()); }

BENCHMARK(BM_Validate_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Validate_16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate_DeepPath)->Arg(20000)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate_WidePlan)->Arg(2000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
