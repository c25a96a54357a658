// Attachment answers of 1 MiB ranges from a large stored file, beside plain reads of the same
// bytes: what the answer code costs over the read itself. The file is written once into a temporary
// folder (TMPDIR) and stays in the page cache, so this measures the code, not the disk.
//
//   media_bench [--size-mib=N] [benchmark flags]     (default 256 MiB)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "media/graph_asset.hpp"
#include "media/response.hpp"

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

std::filesystem::path file_path;
std::uint64_t file_mib = 256;

// The offset of the i-th 1 MiB part, walking through the file so no single part stays hot.
std::uint64_t offset_of(std::uint64_t i) { return (i * 37 % file_mib) * MiB; }

std::string range_of(std::uint64_t offset) {
  return "bytes=" + std::to_string(offset) + "-" + std::to_string(offset + MiB - 1);
}

void check(bool ok, benchmark::State& state, const char* what) {
  if (!ok) state.SkipWithError(what);
}

void BM_media_response_range(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    const media::Request request{"GET", {{"Range", range_of(offset_of(i++))}}};
    const media::Response r = media::response(request, file_path, "video/mp4");
    check(r.status == 206 && r.body.size() == MiB, state, "unexpected answer");
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_media_response_range)->UseRealTime();

// The whole job: path split, a lookup under a mutex as the command layer does it, then the answer.
void BM_graph_asset_job_range(benchmark::State& state) {
  std::mutex library;
  const media::AssetLookup lookup = [&](std::string_view, std::string_view)
      -> std::expected<media::AssetInfo, std::string> {
    const std::lock_guard lock(library);
    return media::AssetInfo{file_path, "video/mp4"};
  };
  const std::string path = "/8c1f5e4a-0f0b-4f47-9b59-0b6f2f0a8e11/2d7c9a90-6a3e-4c1f-8f36-5b0c1d2e3f40";
  std::uint64_t i = 0;
  for (auto _ : state) {
    const media::Request request{"GET", {{"Range", range_of(offset_of(i++))}}};
    const media::Response r = media::graph_asset_job(path, request, lookup);
    check(r.status == 206 && r.body.size() == MiB, state, "unexpected answer");
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_graph_asset_job_range)->UseRealTime();

// The floor: pread of the same bytes into one reused buffer of an already open file.
void BM_plain_pread(benchmark::State& state) {
  const int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string buffer(MiB, '\0');
  std::uint64_t i = 0;
  for (auto _ : state) {
    const ssize_t n = ::pread(fd, buffer.data(), MiB, static_cast<off_t>(offset_of(i++)));
    check(n == static_cast<ssize_t>(MiB), state, "short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_plain_pread)->UseRealTime();

// A plain read that does what any answer must: open the file, read into a fresh buffer, close.
void BM_plain_open_pread(benchmark::State& state) {
  std::uint64_t i = 0;
  for (auto _ : state) {
    const int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string buffer;
    buffer.resize_and_overwrite(MiB, [&](char* out, std::size_t n) {
      return static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, out, n, static_cast<off_t>(offset_of(i++)))));
    });
    ::close(fd);
    check(buffer.size() == MiB, state, "short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_plain_open_pread)->UseRealTime();

bool write_file() {
  std::string templ = (std::filesystem::temp_directory_path() / "media-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) return false;
  file_path = std::filesystem::path(templ) / "large.mp4";
  std::ofstream out(file_path, std::ios::binary);
  std::mt19937_64 random(42);
  std::string chunk(MiB, '\0');
  for (std::uint64_t m = 0; m < file_mib; ++m) {
    for (std::size_t k = 0; k < MiB; k += 8) {
      const std::uint64_t word = random();
      std::memcpy(chunk.data() + k, &word, 8);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(MiB));
  }
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size-mib=", 11) == 0) {
      file_mib = std::max<std::uint64_t>(1, std::strtoull(argv[i] + 11, nullptr, 10));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!write_file()) {
    std::fprintf(stderr, "media_bench: could not write the test file\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(file_path.parent_path(), ignored);
  return 0;
}
