// Writes that fail leave the previous revision intact and readable and report the system's
// message. The machine decides what can be used: a read-only folder needs an unprivileged user
// (root ignores permission bits, so a root run drops to "nobody" in a child), a full disk needs a
// small tmpfs in a private mount namespace (skipped where mounting is not allowed), and a file-size
// limit makes any write fail with the kernel's own EFBIG.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

constexpr uid_t nobody = 65534;

bool no_temporaries(const fs::path& folder) {
  for (const auto& name : entries(folder)) {
    if (name.starts_with(".tmp")) return false;
  }
  return true;
}

nlohmann::json padded_graph(const std::string& id, std::size_t bytes) {
  auto document = make_graph(id);
  document["graph"]["description"] = std::string(bytes, 'p');
  return document;
}

}  // namespace

TEST(Faults, AReadOnlyProjectFolderRefusesTheSaveAndKeepsBothRecords) {
  TempDir root;
  {
    auto library = must(Store::open_library(root.path()));
    auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
    must(library.save(make_graph("g1", "Second"), opened.session, opened.revision, {}));
  }
  auto folder = root / "projects" / Store::directory(root.path(), "g1").filename();
  auto current = read_file(folder / "current.json");
  auto previous = read_file(folder / "previous.json");

  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    // The unprivileged user must be able to reach the temporary folder at all.
    for (auto above = root.path().parent_path(); !above.empty() && above != above.root_path();
         above = above.parent_path()) {
      struct stat info {};
      if (::stat(above.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
        GTEST_SKIP() << above << " cannot be entered by an unprivileged user";
      }
    }
    ASSERT_EQ(::lchown(root.path().c_str(), nobody, nobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
    }
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  auto answer = in_child([&]() -> std::string {
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
      return std::string("cannot drop privileges: ") + std::strerror(errno);
    }
    auto library = must(Store::open_library(root.path()));
    auto opened = must(library.open("g1"));
    auto saved = library.save(make_graph("g1", "Third"), opened.session, opened.revision, {});
    if (saved) return "the save succeeded";
    // The session is unchanged: a later save at the same revision is still accepted as current.
    if (library.session()->record.revision != 2) return "the session moved on";
    return saved.error();
  });
  ::chmod(folder.c_str(), 0755);

  EXPECT_TRUE(answer.starts_with("Permission denied (os error 13) at path \"" + (folder / ".tmp").string()))
      << answer;
  EXPECT_EQ(read_file(folder / "current.json"), current);
  EXPECT_EQ(read_file(folder / "previous.json"), previous);
  EXPECT_TRUE(no_temporaries(folder));
  auto library = must(Store::open_library(root.path()));
  EXPECT_EQ(must(library.open("g1")).revision, 2u);
}

TEST(Faults, AFullDiskRefusesTheSaveAndKeepsTheRevision) {
  TempDir mountpoint;
  auto answer = in_child([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("skip: no private mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("skip: mounts cannot be made private: ") + std::strerror(errno);
    }
    if (::mount("tmpfs", mountpoint.path().c_str(), "tmpfs", 0, "size=512k,mode=0700") != 0) {
      return std::string("skip: no tmpfs: ") + std::strerror(errno);
    }
    nlohmann::json report;
    {
      auto library = must(Store::open_library(mountpoint.path()));
      auto opened = must(library.save(padded_graph("g1", 1000), std::nullopt, std::nullopt, {}));
      auto folder = library.directory("g1");

      // A revision larger than the free space: previous.json is written, current.json is not.
      auto big = library.save(padded_graph("g1", 800 * 1024), opened.session, opened.revision, {});
      report["big"] = big ? "saved" : big.error();
      report["big_current"] = must(library.record_file(folder, "current.json")).revision;
      report["big_previous"] = must(library.record_file(folder, "previous.json")).revision;
      report["big_clean"] = no_temporaries(folder);

      // A disk with no room left at all: already previous.json cannot be written.
      write_file(mountpoint / "filler", "");
      {
        std::string chunk(4096, 'f');
        FILE* filler = std::fopen((mountpoint / "filler").c_str(), "wb");
        while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
      }
      auto full = library.save(padded_graph("g1", 2000), opened.session, opened.revision, {});
      report["full"] = full ? "saved" : full.error();
      report["full_current"] = (*must(library.record_file(folder, "current.json")).graph)["graph"]["description"].get<std::string>().size();
      report["full_clean"] = no_temporaries(folder);

      // With room again the same session saves on from the revision it had.
      fs::remove(mountpoint / "filler");
      auto again = library.save(padded_graph("g1", 3000), opened.session, opened.revision, {});
      report["again"] = again ? std::to_string(again->revision) : again.error();
    }
    ::umount(mountpoint.path().c_str());
    return report.dump();
  });
  if (answer.starts_with("skip:")) GTEST_SKIP() << answer;
  auto report = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << answer;
  EXPECT_EQ(report["big"], "No space left on device (os error 28)");
  EXPECT_EQ(report["big_current"], 1);
  EXPECT_EQ(report["big_previous"], 1);
  EXPECT_EQ(report["big_clean"], true);
  EXPECT_TRUE(report["full"].get<std::string>().starts_with("No space left on device (os error 28)")) << report["full"];
  EXPECT_EQ(report["full_current"], 1000);
  EXPECT_EQ(report["full_clean"], true);
  EXPECT_EQ(report["again"], "2");
}

TEST(Faults, AFileSizeLimitFailsWritesAndCopiesCleanly) {
  TempDir root, scratch;
  {
    auto library = must(Store::open_library(root.path()));
    must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  }
  write_file(scratch / "large.bin", std::string(300 * 1024, 'L'));
  auto folder = Store::directory(root.path(), "g1");
  auto current = read_file(folder / "current.json");

  auto answer = in_child([&]() -> std::string {
    // Writing past the limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
    auto library = must(Store::open_library(root.path()));
    auto opened = must(library.open("g1"));
    nlohmann::json report;
    auto saved = library.save(padded_graph("g1", 200 * 1024), opened.session, opened.revision, {});
    report["save"] = saved ? "saved" : saved.error();
    auto copied = library.ingest(opened.session, {scratch / "large.bin"});
    report["ingest"] = copied ? "copied" : copied.error();
    report["registry"] = library.session()->registry.size();
    auto created = library.save(padded_graph("g2", 200 * 1024), std::nullopt, std::nullopt, {});
    report["create"] = created ? "created" : created.error();
    return report.dump();
  });
  auto report = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << answer;
  EXPECT_EQ(report["save"], "File too large (os error 27)");
  EXPECT_EQ(report["ingest"], "File too large (os error 27)");
  EXPECT_EQ(report["registry"], 0);
  EXPECT_EQ(report["create"], "File too large (os error 27)");

  EXPECT_EQ(read_file(folder / "current.json"), current);
  EXPECT_TRUE(no_temporaries(folder));
  EXPECT_TRUE(entries(folder / "objects").empty());  // the partly copied file was removed
  EXPECT_FALSE(fs::exists(Store::directory(root.path(), "g2")));
  for (const auto& name : entries(root / "projects")) EXPECT_FALSE(name.starts_with(".create-")) << name;
  auto library = must(Store::open_library(root.path()));
  EXPECT_EQ(must(library.open("g1")).revision, 1u);
}
