// Store::save for a document the size of the built-in example and for a 16 MiB document, beside
// the work a save cannot avoid, measured piece by piece:
// - Validate: the graph-document check of the same document;
// - Serialise: one compact serialisation of the document, into memory of the right size;
// - TwoSyncedFiles: write + fsync of previous.json and current.json;
// - TwoAtomicFiles: the same through temporary files, renames and folder syncs, as a save does.
// Save is the path to the answer: the save hands over the replaced revision's document, which the
// command lets go on the pool beside its answer, so here it is let go outside the timing.
// SaveReleasingInLine is the same save with that document freed before the answer, as saves did
// before; Release16MiB is the freeing alone.
// A closing summary then runs the 16 MiB save and its unavoidable pieces (validate, serialise, two
// atomic synced files) in turn, round after round, and prints their medians and the save's ratio
// to the pieces' sum, with and without the freeing before the answer (--summary_rounds=N, default
// 15; 0 leaves it out). Taking turns keeps a machine that is busy with other work from loading one
// benchmark more than another.
// The library root is a temporary folder under TMPDIR (or /tmp); on tmpfs (TMPDIR=/dev/shm) the
// disk's sync times drop out and only the program's own work is left.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include <example/example.hpp>
#include <validation/validation.hpp>

#include "store/internal.hpp"
#include "store/store.hpp"

namespace fs = std::filesystem;

namespace {

class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "vg-store-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  ~TempRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

template <class T>
T must(std::expected<T, std::string> result) {
  if (!result) throw std::runtime_error(result.error());
  return std::move(*result);
}

// The built-in example under its library id, seeded as at a first start.
nlohmann::json example_document() {
  auto document = nlohmann::json::parse(example::graph_json());
  document["graph"]["id"] = std::string(store::example_graph_id);
  return document;
}

// A document of just under 16 MiB: many nodes and links with notes, like a large case file.
nlohmann::json large_document() {
  nlohmann::json document = {
      {"schemaVersion", 1},
      {"graph", {{"id", "graph-large"}, {"title", "Large graph"}, {"description", ""}}},
      {"nodeTypes", {{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}}}},
      {"edgeTypes", {{{"id", "link"}, {"label", "linked to"}, {"color", "#ed8679"}, {"directed", true}}}},
      {"nodes", nlohmann::json::array()},
      {"edges", nlohmann::json::array()},
      {"attachments", nlohmann::json::array()}};
  const std::string notes(600, 'n');
  for (int i = 0; i < 14000; ++i) {
    document["nodes"].push_back({{"id", "node-" + std::to_string(i)}, {"typeId", "person"},
                                 {"label", "Person " + std::to_string(i)}, {"notes", notes},
                                 {"properties", {{"role", "witness"}}}, {"attachmentIds", nlohmann::json::array()}});
  }
  for (int i = 0; i + 1 < 14000; i += 2) {
    document["edges"].push_back({{"id", "edge-" + std::to_string(i)}, {"sourceId", "node-" + std::to_string(i)},
                                 {"targetId", "node-" + std::to_string(i + 1)}, {"typeId", "link"},
                                 {"status", "reported"}, {"notes", notes}, {"attachmentIds", nlohmann::json::array()}});
  }
  auto size = document.dump().size();
  const std::size_t target = 16 * 1024 * 1024 - 4096;
  if (size > target) throw std::runtime_error("large document too large: " + std::to_string(size));
  document["graph"]["description"] = std::string(target - size, 'd');
  return document;
}

struct Library {
  TempRoot root;
  std::optional<store::Store> store;
  store::Opened opened;
  std::map<std::string, std::string> references;
};

std::unique_ptr<Library> open_library(const nlohmann::json& document, bool builtin) {
  auto library = std::make_unique<Library>();
  library->store.emplace(must(store::Store::open_library(library->root.path)));
  std::map<std::string, std::string> builtin_references;
  if (builtin) {
    for (const auto& attachment : document["attachments"]) {
      builtin_references[attachment["id"].get<std::string>()] = "builtin:" + attachment["path"].get<std::string>();
    }
  }
  library->opened = must(library->store->save(document, std::nullopt, std::nullopt, builtin_references));
  for (std::size_t i = 0; i < library->opened.assets.size(); ++i) {
    library->references[document["attachments"][i]["id"].get<std::string>()] = library->opened.assets[i].token;
  }
  return library;
}

// Saves the document again and again under one session. With `release_in_line`, the replaced
// revision's document is freed inside the timing, before the answer would go out.
void run_save(benchmark::State& state, const nlohmann::json& document, bool builtin, bool release_in_line = false) {
  auto library = open_library(document, builtin);
  auto revision = library->opened.revision;
  for (auto _ : state) {
    // The command layer hands over the document it parsed; that copy is not the save's work.
    state.PauseTiming();
    auto copy = document;
    state.ResumeTiming();
    auto saved = library->store->save(std::move(copy), library->opened.session, revision, library->references);
    if (!saved) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
    revision = saved->revision;
    if (release_in_line) {
      saved->replaced.reset();
    } else {
      state.PauseTiming();
      saved->replaced.reset();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                          static_cast<std::int64_t>(document.dump().size()));
}

// Letting go of one revision's tree, laid out as a parsed or copied document is.
void run_release(benchmark::State& state, const nlohmann::json& document) {
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<nlohmann::json>(document);
    state.ResumeTiming();
    copy.reset();
  }
}

std::string record_bytes(const nlohmann::json& document) {
  return "{\"revision\":2,\"graph\":" + document.dump() + ",\"files\":{}}";
}

// The baselines work on a copy of the document: laid out in memory as a copied or parsed document
// is, like the one each save gets, and not as the document that was built node by node, whose
// scattered nodes make a walk over it markedly slower.
void run_validate(benchmark::State& state, const nlohmann::json& built) {
  const nlohmann::json document = built;
  for (auto _ : state) {
    auto valid = validation::validate(document);
    if (!valid) {
      state.SkipWithError(valid.error().c_str());
      return;
    }
  }
}

void run_serialise(benchmark::State& state, const nlohmann::json& built) {
  const nlohmann::json document = built;
  const auto size = document.dump().size();
  std::string room;  // memory written before, as a save's spare text is
  for (auto _ : state) {
    auto bytes = store::internal::compact_text(document, size, std::move(room));
    benchmark::DoNotOptimize(bytes->data());
    room = std::move(*bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.dump().size()));
}

void write_synced(const fs::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("open failed");
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    auto written = ::write(fd, data, left);
    if (written <= 0) throw std::runtime_error("write failed");
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
  ::close(fd);
}

void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  ::fsync(fd);
  ::close(fd);
}

void run_two_synced(benchmark::State& state, const nlohmann::json& document) {
  TempRoot root;
  auto bytes = record_bytes(document);
  for (auto _ : state) {
    write_synced(root.path / "previous.json", bytes);
    write_synced(root.path / "current.json", bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(bytes.size()));
}

void run_two_atomic(benchmark::State& state, const nlohmann::json& document) {
  TempRoot root;
  auto bytes = record_bytes(document);
  for (auto _ : state) {
    for (const char* name : {"previous.json", "current.json"}) {
      write_synced(root.path / ".tmpbench", bytes);
      fs::rename(root.path / ".tmpbench", root.path / name);
      sync_folder(root.path);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(bytes.size()));
}

const nlohmann::json& example_doc() {
  static const auto document = example_document();
  return document;
}
const nlohmann::json& large_doc() {
  static const auto document = large_document();
  return document;
}

void BM_SaveExample(benchmark::State& state) { run_save(state, example_doc(), true); }
void BM_ValidateExample(benchmark::State& state) { run_validate(state, example_doc()); }
void BM_SerialiseExample(benchmark::State& state) { run_serialise(state, example_doc()); }
void BM_TwoSyncedFilesExample(benchmark::State& state) { run_two_synced(state, example_doc()); }
void BM_TwoAtomicFilesExample(benchmark::State& state) { run_two_atomic(state, example_doc()); }
void BM_Save16MiB(benchmark::State& state) { run_save(state, large_doc(), false); }
void BM_SaveReleasingInLine16MiB(benchmark::State& state) { run_save(state, large_doc(), false, true); }
void BM_Release16MiB(benchmark::State& state) { run_release(state, large_doc()); }
void BM_Validate16MiB(benchmark::State& state) { run_validate(state, large_doc()); }
void BM_Serialise16MiB(benchmark::State& state) { run_serialise(state, large_doc()); }
void BM_TwoSyncedFiles16MiB(benchmark::State& state) { run_two_synced(state, large_doc()); }
void BM_TwoAtomicFiles16MiB(benchmark::State& state) { run_two_atomic(state, large_doc()); }

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The 16 MiB save and the pieces it cannot do without, measured in turn within each round, so that
// a machine busy with other work slows every piece alike instead of whichever benchmark it happened
// to fall on; prints the medians and the save's ratio to the sum of the pieces.
void print_summary(int rounds) {
  const auto& document = large_doc();
  auto library = open_library(document, false);
  auto revision = library->opened.revision;
  TempRoot files;
  std::string room;
  const auto size = document.dump().size();
  std::vector<double> validate, serialise, write, save, release, in_line;
  // The pieces and the save each get a fresh copy of the document, and take turns to go first.
  const auto pieces = [&](const nlohmann::json& copy) {
    auto start = Clock::now();
    auto valid = validation::validate(copy);
    validate.push_back(ms_since(start));
    start = Clock::now();
    auto text = store::internal::compact_text(copy, size, std::move(room));
    serialise.push_back(ms_since(start));
    if (!valid || !text) throw std::runtime_error("the baseline failed");
    const auto bytes = "{\"revision\":2,\"graph\":" + *text + ",\"files\":{}}";
    room = std::move(*text);
    start = Clock::now();
    for (const char* name : {"previous.json", "current.json"}) {
      write_synced(files.path / ".tmpbench", bytes);
      fs::rename(files.path / ".tmpbench", files.path / name);
      sync_folder(files.path);
    }
    write.push_back(ms_since(start));
  };
  const auto saving = [&](nlohmann::json copy) {
    auto start = Clock::now();
    auto saved = must(library->store->save(std::move(copy), library->opened.session, revision, library->references));
    save.push_back(ms_since(start));
    revision = saved.revision;
    start = Clock::now();
    saved.replaced.reset();
    release.push_back(ms_since(start));
    in_line.push_back(save.back() + release.back());
  };
  for (int round = 0; round < rounds; ++round) {
    auto first = document;
    auto second = document;
    if (round % 2 == 0) {
      pieces(first);
      saving(std::move(second));
    } else {
      saving(std::move(first));
      pieces(second);
    }
  }
  const double unavoidable = median(validate) + median(serialise) + median(write);
  std::printf("\n16 MiB save, medians of %d rounds in ms: unavoidable %.1f (validate %.1f + serialise %.1f + two "
              "atomic synced files %.1f)\n",
              rounds, unavoidable, median(validate), median(serialise), median(write));
  std::printf("  save, path to the answer:                       %7.1f = %.2fx the unavoidable\n", median(save),
              median(save) / unavoidable);
  std::printf("  save freeing the replaced tree before answering: %6.1f = %.2fx the unavoidable (as saves were)\n",
              median(in_line), median(in_line) / unavoidable);
  std::printf("  freeing the replaced 16 MiB tree alone:          %6.1f (now on the pool, beside the answer)\n",
              median(release));
}

}  // namespace

BENCHMARK(BM_SaveExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialiseExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoSyncedFilesExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoAtomicFilesExample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReleasingInLine16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Release16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialise16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoSyncedFiles16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoAtomicFiles16MiB)->Unit(benchmark::kMillisecond);

// --summary_rounds=N sets the rounds of the closing summary (default 15; 0 leaves it out).
int main(int argc, char** argv) {
  int rounds = 15;
  constexpr std::string_view flag = "--summary_rounds=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(flag)) {
      rounds = std::atoi(argv[i] + flag.size());
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (rounds > 0) print_summary(rounds);
  benchmark::Shutdown();
  return 0;
}
