// Validation cost against parsing cost for the same bytes: a graph document of about 16 MiB, once
// text-heavy (many small nodes and edges) and once image-heavy (data URLs), and one long data URL.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "json_schema/json_schema.hpp"

namespace {

using nlohmann::json;

// Compiles the schema at the first call and keeps the outcome, a null one too, so callers must
// check for null. The compiled schema is never freed and stays usable until the process ends.
const json_schema::Schema* graph_schema() {
  static const json_schema::Schema* schema = [] () -> const json_schema::Schema* {
    std::ifstream in(GRAPH_SCHEMA_PATH);
    // With exceptions off, a file that is absent or not JSON gives a discarded value here instead
    // of a throw.
    json text = json::parse(in, nullptr, false);
    if (text.is_discarded()) return nullptr;
    auto compiled = json_schema::Schema::compile(text);
    return compiled ? new json_schema::Schema(std::move(*compiled)) : nullptr;
  }();
  return schema;
}

// A valid document of at least `bytes` compact bytes; `image_every` > 0 gives every n-th node an
// image visual of `image_bytes`.
std::string graph_text(std::size_t bytes, int image_every, std::size_t image_bytes) {
  json doc = {{"schemaVersion", 1},
              {"graph", {{"id", "graph-1"}, {"title", "Benchmark"}, {"description", ""}}},
              {"nodeTypes", {{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}}}},
              {"edgeTypes", {{{"id", "knows"}, {"label", "knows"}, {"color", "#ed8679"}, {"directed", true}}}},
              {"nodes", json::array()},
              {"edges", json::array()},
              {"attachments", json::array()},
              {"timeline", {{"duration", 30}, {"markers", {{{"label", "Start"}, {"at", 0}}}}}}};
  const std::string image = "data:image/png;base64," + std::string(image_bytes, 'Q') + "==";
  // Running sum of the compact sizes, which spares serialising the whole growing document at every
  // step.
  std::size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
    std::string id = "node-" + std::to_string(i);
    // Node, edge and attachment share the number i, so every reference resolves. All edges end at
    // node-0, which makes edge-0 a loop.
    json node = {{"id", id},
                 {"typeId", "person"},
                 {"label", "Person number " + std::to_string(i)},
                 {"notes", "Some notes about this person that run for a sentence or two of text."},
                 {"properties", {{"role", "witness"}, {"city", "Springfield"}}},
                 {"attachmentIds", {"asset-" + std::to_string(i)}},
                 {"revealAt", i % 100}};
    // The first test also keeps the remainder from dividing by zero. With image_every 2, nodes 0,
    // 2, 4 get the image, 3, 9, 15 an icon, and 1, 5, 7 no appearance; with 0, every third node
    // gets an icon.
    if (image_every > 0 && i % image_every == 0) {
      node["appearance"] = {{"size", 20},
                            {"visual", {{"kind", "image"}, {"dataUrl", image}, {"width", 64}, {"height", 64}}}};
    } else if (i % 3 == 0) {
      node["appearance"] = {{"color", "#112233"}, {"visual", {{"kind", "icon"}, {"name", "alarm-clock"}}}};
    }
    json edge = {{"id", "edge-" + std::to_string(i)}, {"sourceId", id}, {"targetId", "node-0"},
                 {"typeId", "knows"}, {"status", "reported"}, {"notes", ""}, {"attachmentIds", json::array()}};
    json attachment = {{"id", "asset-" + std::to_string(i)}, {"path", "assets/files/" + std::to_string(i) + ".pdf"},
                       {"name", "Document.pdf"}, {"mime", "application/pdf"}, {"source", "Bench"}};
    // Must come before the moves below, which empty the three values. The 3 stands for their
    // commas. The header and brackets are not counted, so the text ends somewhat above the
    // requested size.
    size += node.dump().size() + edge.dump().size() + attachment.dump().size() + 3;
    doc["nodes"].push_back(std::move(node));
    doc["edges"].push_back(std::move(edge));
    doc["attachments"].push_back(std::move(attachment));
  }
  return doc.dump();
}

// Built once and shared by the parse and validate benchmarks, so both rates refer to the same
// bytes: 16 << 20 = 16,777,216 or a little more.
const std::string& text_heavy() {
  static const std::string text = graph_text(16u << 20, 0, 0);
  return text;
}

const std::string& image_heavy() {
  // Every second node carries a data URL of 22 + 60000 + 2 = 60,024 characters, so a few hundred
  // long strings make up most of the text.
  static const std::string text = graph_text(16u << 20, 2, 60000);
  return text;
}

// The parsed tree is a temporary that dies within each round, so the time includes freeing it.
void parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Parsing happens before the loop, so only the check is timed, yet the rate is given per byte of
// text to stand beside that of parse.
void validate(benchmark::State& state, const std::string& text) {
  const auto* schema = graph_schema();
  if (schema == nullptr) {
    state.SkipWithError("graph schema not found or not compilable");
    return;
  }
  const json doc = json::parse(text);
  // Run once ahead of the timing: a document that breaks the schema ends the benchmark with the
  // reason instead of giving a figure for a rejected document.
  if (auto error = schema->first_error(doc)) {
    state.SkipWithError(("document invalid: " + *error).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(schema->valid(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The text is an argument, so it is built before parse starts its loop, even at the first use.
void BM_ParseTextHeavy(benchmark::State& state) { parse(state, text_heavy()); }
void BM_ValidateTextHeavy(benchmark::State& state) { validate(state, text_heavy()); }
void BM_ParseImageHeavy(benchmark::State& state) { parse(state, image_heavy()); }
void BM_ValidateImageHeavy(benchmark::State& state) { validate(state, image_heavy()); }

void BM_DataUrl1500000(benchmark::State& state) {
  auto schema = json_schema::Schema::compile(json::parse(R"({"type": "string", "maxLength": 1500000,
      "pattern": "^data:image/png;base64,[A-Za-z0-9+/]+={0,2}$"})"));
  const std::string prefix = "data:image/png;base64,";
  // The prefix has 22 characters, so 1,499,978 letters follow and the string is exactly as long as
  // maxLength allows. The letters fit the pattern's class, and its closing = signs are optional.
  const json url = prefix + std::string(1500000 - prefix.size(), 'A');
  for (auto _ : state) benchmark::DoNotOptimize(schema->valid(url));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 1500000));
}

}  // namespace

BENCHMARK(BM_ParseTextHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateTextHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseImageHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateImageHeavy)->Unit(benchmark::kMillisecond);
// A single string is checked here, not a whole document, hence the finer unit.
BENCHMARK(BM_DataUrl1500000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
