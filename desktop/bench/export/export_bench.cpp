// The two exports of a graph whose 20 attachments hold 200 MB, against the work neither can avoid:
// copying the same files with a sync each, then reading them back. The backup also hashes every
// byte twice; the ZIP writes through libzip and checks each entry's CRC-32 on the read-back.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "export/backup.hpp"
#include "export/presentation_zip.hpp"

namespace {

namespace fs = std::filesystem;

// One round moves 20 × 10 MiB = 200 MiB, or 209,715,200 bytes. The rates below count those bytes
// once per round, although each is written and then read again.
constexpr int file_count = 20;
constexpr std::size_t file_size = 10 * 1024 * 1024;

// Lays out a temporary root with two sibling folders: project/objects holds the sources and out
// receives what a round writes. The document's attachments and the files map are filled in the
// same loop, so they agree on every id.
struct Fixture {
  Fixture() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and root can be set
    // only afterwards.
    std::string pattern = (fs::temp_directory_path() / "vg-export-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    fs::create_directories(root / "project/objects");
    fs::create_directories(root / "out");
    document = {{"schemaVersion", 1},
                {"graph", {{"id", "bench"}, {"title", "Bench"}}},
                {"nodeTypes", {{{"id", "t"}, {"label", "T"}, {"color", "#80c6df"}, {"shape", "circle"}}}},
                {"edgeTypes", {{{"id", "e"}, {"label", "E"}, {"color", "#ed8679"}, {"directed", true}}}},
                {"nodes", nlohmann::json::array()},
                {"edges", nlohmann::json::array()},
                {"attachments", nlohmann::json::array()}};
    std::string bytes(file_size, '\0');
    // Cheap, repeatable content that is not one constant value: byte 0 is 0 and byte 1 is
    // 2654435761 >> 13 = 324027, cut to its low eight bits, 187. All the files get this same
    // content.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < file_count; ++i) {
      // Appended piece by piece: g++ 12 warns falsely about a concatenation of temporaries here.
      std::string id = "a", path = "assets/file-";
      id += std::to_string(i);
      path += std::to_string(i);
      path += ".bin";
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before a benchmark opens the file.
      std::ofstream(root / "project/objects" / id, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      document["attachments"].push_back(
          {{"id", id}, {"path", path}, {"name", id}, {"mime", "application/octet-stream"}, {"source", "bench"}});
      // Relative to the project folder: attachment a3 has the document path assets/file-3.bin but
      // lies at project/objects/a3.
      files[id] = "objects/" + id;
    }
  }
  ~Fixture() { fs::remove_all(root); }
  store::Record record() const { return {1, store::share(document), files}; }
  // Empties the folder but keeps it, since the next round writes into it again.
  void clear_out() const {
    for (const auto& entry : fs::directory_iterator(root / "out")) fs::remove_all(entry.path());
  }

  fs::path root;
  nlohmann::json document;
  std::map<std::string, std::string> files;
};

// Built at the first call, which each benchmark makes ahead of its loop, so writing the sources is
// never timed. The destructor removes the folder at program exit.
const Fixture& fixture() {
  static const Fixture made;
  return made;
}

void copy_then_read_back(const fs::path& from, const fs::path& to, std::vector<char>& buffer) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
    // A partial write counts as a failure; the loop does not resume one.
    if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) throw std::runtime_error("write failed");
  }
  ::fsync(out);
  ::close(out);
  ::close(in);
  in = ::open(to.c_str(), O_RDONLY);
  // The bytes are dropped; reading them is the whole work.
  while (::read(in, buffer.data(), buffer.size()) > 0) {
  }
  ::close(in);
}

// One 256 KiB buffer serves all files, so a 10 MiB file takes 40 full reads.
void BM_PlainCopyAndReadBack(benchmark::State& state) {
  const auto& f = fixture();
  std::vector<char> buffer(256 * 1024);
  for (auto _ : state) {
    for (const auto& [id, stored] : f.files) copy_then_read_back(f.root / "project" / stored, f.root / "out" / id, buffer);
    // Deleting the copies stays out of the time, and the next round creates its files anew instead
    // of truncating old ones.
    state.PauseTiming();
    f.clear_out();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_count * file_size);
}

void BM_EditableBackup(benchmark::State& state) {
  const auto& f = fixture();
  // Made once outside the loop, so sharing the document is not part of the timing.
  const auto record = f.record();
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto written = backup::write_folder(f.root / "out", f.root / "project", record, cancel, nullptr, f.root);
    if (!written) state.SkipWithError(written.error().c_str());
    state.PauseTiming();
    f.clear_out();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_count * file_size);
}

void BM_PresentationZip(benchmark::State& state) {
  const auto& f = fixture();
  const auto record = f.record();
  // The page adds 2 MiB to the work of each round but is not counted in the rate, which covers the
  // attachments alone.
  const std::string page(2 * 1024 * 1024, 'p');
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto written = exporting::write_zip(f.root / "out/bench.zip", f.root / "project", record, "Bench", page, cancel, nullptr, f.root);
    if (!written) state.SkipWithError(written.error().c_str());
    state.PauseTiming();
    f.clear_out();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_count * file_size);
}

// A fixed count replaces the library's own search for one: three rounds move 600 MiB of
// attachments per benchmark.
BENCHMARK(BM_PlainCopyAndReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditableBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PresentationZip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
