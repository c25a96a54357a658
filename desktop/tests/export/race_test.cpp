// Exports of a project whose stored files someone changes while they are read. A racer keeps
// exchanging a stored file, a stored folder and a stored transcript with links to files and folders
// outside the project (holding other bytes of the same sizes), or with FIFOs, while backups,
// presentation ZIPs and transcript readings run one after the other. Whatever an export answers,
// nothing from outside ever lands in what it wrote, and no export waits for ever. The same holds
// while the exports read back what they wrote into the user's folder: a FIFO exchanged for a copied
// file or for the temporary archive never holds them.
#include <sys/stat.h>

#include <zip.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "export/backup.hpp"
#include "export/presentation_zip.hpp"
#include "export/transcripts.hpp"
#include "fixtures.hpp"
#include "racer.hpp"

namespace export_test {
namespace {

using test_support::Swap;

// Generous on a loaded machine: one export of a few small files takes milliseconds.
constexpr auto kLimit = std::chrono::seconds(30);
constexpr std::size_t kRounds = 150;

const std::string kPhoto = pattern_bytes(40 * 1024, 3);
const std::string kMemo = pattern_bytes(5000, 4);
const std::string kTranscript = R"({"segments":[{"start":0,"end":1,"text":"inside"}]})";
// Outside the project, of the same sizes: a size check alone would not tell them apart.
const std::string kSecretPhoto = pattern_bytes(40 * 1024, 99);
const std::string kSecretMemo = pattern_bytes(5000, 98);
const std::string kSecretTranscript = R"({"segments":[{"start":0,"end":1,"text":"SECRE"}]})";

struct Scene {
  TempDir temp, outside;
  Project project{temp / "project"};
  store::Record record;
  std::map<std::string, std::string> expected;  // attachment path -> bytes
  std::vector<std::pair<fs::path, fs::path>> pairs;
  std::vector<fs::path> fifos;
};

// A project with a picture stored directly in objects/, a memo one folder deeper (objects/deep/)
// and a transcript; beside it (not inside) what the racer puts in the place of each.
void set_scene(Scene& scene, Swap swap) {
  auto& project = scene.project;
  project.attach("assets/photo.png", kPhoto, "image/png");
  const auto memo = project.attach("assets/notes/memo.txt", kMemo, "text/plain");
  const auto transcript = project.attach("assets/talk.json", kTranscript, "application/json");
  project.attach("assets/talk.mp3", "ID3 audio", "audio/mpeg", transcript);
  scene.record = project.record();
  const auto deep = project.folder() / "objects" / "deep";
  fs::create_directories(deep);
  fs::rename(project.stored(memo), deep / "memo");
  scene.record.files[memo] = "objects/deep/memo";
  scene.expected = {{"assets/photo.png", kPhoto},
                    {"assets/notes/memo.txt", kMemo},
                    {"assets/talk.json", kTranscript},
                    {"assets/talk.mp3", "ID3 audio"}};

  write_file(scene.outside / "photo", kSecretPhoto);
  fs::create_directories(scene.outside / "deep");
  write_file(scene.outside / "deep" / "memo", kSecretMemo);
  write_file(scene.outside / "transcript", kSecretTranscript);

  const auto spares = scene.temp / "spares";
  fs::create_directories(spares);
  const std::vector<std::pair<fs::path, fs::path>> raced = {
      {project.stored("attachment-1"), scene.outside / "photo"},
      {deep, scene.outside / "deep"},
      {project.stored(transcript), scene.outside / "transcript"},
  };
  int number = 0;
  for (const auto& [entry, target] : raced) {
    const auto spare = spares / ("spare-" + std::to_string(++number));
    test_support::spare(spare, swap, target, scene.fifos);
    // Half the time the entry's own name names the FIFO.
    if (swap == Swap::fifos) scene.fifos.push_back(entry);
    scene.pairs.emplace_back(entry, spare);
  }
}

// Every file entry of an archive by name, read with libzip.
std::map<std::string, std::string> zip_files(const fs::path& file) {
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code),
                                                         &zip_discard);
  if (!archive) throw std::runtime_error("cannot open the archive: " + std::to_string(code));
  std::map<std::string, std::string> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), i, 0, &stat);
    std::string content(stat.size, '\0');
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive.get(), i, 0), &zip_fclose);
    if (stat.size > 0 && zip_fread(entry.get(), content.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      throw std::runtime_error(std::string("cannot read ") + stat.name);
    }
    out[stat.name] = std::move(content);
  }
  return out;
}

// A refusal says what stood in the stored file's place; it never comes from having read a pipe or
// another file (the outside files are of the same sizes, so nothing "changed during" an export).
bool explained(const std::string& message) {
  for (const char* known : {"Symbolic links are not accepted in projects.",
                            "File escapes its project or is not a regular file.", "Not a directory (os error 20)"}) {
    if (message.find(known) != std::string::npos) return true;
  }
  return false;
}

void race_exports(Swap swap) {
  Scene scene;
  set_scene(scene, swap);
  const auto chosen = scene.temp / "chosen";
  const auto out = scene.temp / "out";
  fs::create_directories(chosen);
  fs::create_directories(out);
  const std::atomic<bool> cancel{false};
  const std::string page = "<!doctype html><title>page</title>";

  std::mutex seen_mutex;
  std::set<std::string> refusals;
  std::atomic<std::size_t> written{0}, refused{0};
  const auto refuse = [&](const std::string& message) {
    refused.fetch_add(1);
    std::lock_guard seen(seen_mutex);
    refusals.insert(message);
  };

  const auto backup_once = [&] {
    auto folder = backup::write_folder(chosen, scene.project.folder(), scene.record, cancel, nullptr, scene.temp.path());
    if (!folder) return refuse(folder.error());
    written.fetch_add(1);
    for (const auto& [path, bytes] : scene.expected) {
      EXPECT_TRUE(read_file(*folder / path) == bytes) << path << " in a backup is not the stored file";
    }
    fs::remove_all(*folder);
  };
  const auto zip_once = [&] {
    const auto destination = out / "Raced.zip";
    auto done = exporting::write_zip(destination, scene.project.folder(), scene.record, "Raced", page, cancel, nullptr,
                                     scene.temp.path());
    if (!done) return refuse(done.error());
    written.fetch_add(1);
    const auto files = zip_files(destination);
    for (const auto& [path, bytes] : scene.expected) {
      ASSERT_TRUE(files.contains("Raced/" + path)) << path;
      EXPECT_TRUE(files.at("Raced/" + path) == bytes) << path << " in a ZIP is not the stored file";
    }
    fs::remove(destination);
  };
  const auto transcripts_once = [&] {
    auto transcripts = exporting::collect_transcripts(scene.project.folder(), scene.record);
    if (!transcripts) return refuse(transcripts.error());
    EXPECT_EQ(*transcripts, (nlohmann::json{{"attachment-3", nlohmann::json::parse(kTranscript)}}))
        << "a transcript from outside the project was read";
  };

  test_support::Racer racer(scene.pairs);
  const auto stuck =
      test_support::run_watched({backup_once, zip_once, transcripts_once}, kRounds, kLimit, scene.fifos);
  const auto exchanges = racer.stop();
  EXPECT_EQ(racer.error(), 0) << "the racer could not exchange entries";
  EXPECT_GT(exchanges, 0u);
  std::cout << "exports: " << written << " written, " << refused << " refused; " << exchanges << " exchanges\n";
  EXPECT_EQ(stuck, "") << "an export waited";
  for (const auto& refusal : refusals) EXPECT_TRUE(explained(refusal)) << refusal;

  // With the racer stopped the project is as it was, and both exports succeed; nothing of a
  // refused export stays behind.
  auto folder = backup::write_folder(chosen, scene.project.folder(), scene.record, cancel, nullptr, scene.temp.path());
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(tree(chosen).size(), tree(*folder).size() + 1);
  ASSERT_TRUE(exporting::write_zip(out / "Raced.zip", scene.project.folder(), scene.record, "Raced", page, cancel,
                                   nullptr, scene.temp.path()));
  EXPECT_EQ(tree(out), std::vector<std::string>{"Raced.zip"});
}

TEST(ExportRace, LinksSwappedInDuringExportsNeverBringOutsideFilesIn) { race_exports(Swap::links); }

TEST(ExportRace, FifosSwappedInDuringExportsNeverHoldAnExport) { race_exports(Swap::fifos); }

// The backup reads every copied file back from the folder it is writing, which lies in a folder the
// user chose: a FIFO exchanged for a copy while it is read back never holds the backup.
TEST(ExportRace, AFifoSwappedInForACopiedFileDuringTheReadBackNeverHoldsTheBackup) {
  TempDir temp;
  Project project(temp / "project");
  project.attach("assets/a.bin", pattern_bytes(3000, 5));
  const auto record = project.record();
  const auto chosen = temp / "chosen";
  fs::create_directories(chosen);
  const auto spare = temp / "spare";
  const std::atomic<bool> cancel{false};

  std::unique_ptr<test_support::Racer> racer;
  std::size_t exchanges = 0;
  std::atomic<std::size_t> written{0};
  std::mutex seen_mutex;
  std::set<std::string> refusals;
  // The racer starts once the copy is written (its report names the file), so it runs well before
  // the copy is read back.
  const exporting::ProgressSink sink = [&](const exporting::Progress& progress) {
    if (progress.file != "assets/a.bin" || racer) return;
    for (const auto& entry : fs::directory_iterator(chosen)) {
      racer = std::make_unique<test_support::Racer>(
          std::vector<std::pair<fs::path, fs::path>>{{entry.path() / "assets" / "a.bin", spare}});
    }
  };
  const auto backup_once = [&] {
    fs::remove(spare);
    ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
    auto folder = backup::write_folder(chosen, project.folder(), record, cancel, sink, temp.path());
    if (racer) exchanges += racer->stop();  // the folder may be gone: the racer just stops then
    racer.reset();
    if (!folder) {
      std::lock_guard seen(seen_mutex);
      refusals.insert(folder.error());
      return;
    }
    written.fetch_add(1);
    fs::remove_all(*folder);
  };
  // While a round waits, the FIFO is at one of the two names; opening the spare as a writer when it
  // is there lets the waiting read go on.
  const auto stuck = test_support::run_watched({backup_once}, kRounds, kLimit, {spare});
  std::cout << "backups: " << written << " of " << kRounds << " written; " << exchanges << " exchanges\n";
  EXPECT_EQ(stuck, "") << "a backup waited while reading its copy back";
  EXPECT_GT(exchanges, 0u);
  for (const auto& refusal : refusals) {
    EXPECT_TRUE(refusal == "File escapes its project or is not a regular file." ||
                refusal == "Backup verification failed: assets/a.bin")
        << refusal;
  }
  EXPECT_EQ(tree(chosen), std::vector<std::string>{});
}

// The presentation export reads its archive back from the folder the user chose: a FIFO exchanged
// for the temporary file while it is read back never holds the export, and what is published is the
// archive that was written.
TEST(ExportRace, AFifoSwappedInForTheTemporaryZipDuringTheReadBackNeverHoldsTheExport) {
  TempDir temp;
  Project project(temp / "project");
  const auto bytes = pattern_bytes(3000, 6);
  project.attach("assets/a.bin", bytes);
  const auto record = project.record();
  const auto out = temp / "out";
  fs::create_directories(out);
  const auto destination = out / "Raced.zip";
  const auto spare = temp / "spare";
  const std::atomic<bool> cancel{false};

  std::unique_ptr<test_support::Racer> racer;
  std::size_t exchanges = 0;
  std::atomic<std::size_t> written{0};
  std::mutex seen_mutex;
  std::set<std::string> refusals;
  const auto stop_racer = [&] {
    if (racer) exchanges += racer->stop();  // puts the temporary file back under its name
    racer.reset();
  };
  // The racer runs from the report of the attachment's copy into the archive (so that it is well
  // under way when the archive is read back) to the report that the archive is published, so that
  // it is the archive that is moved into place.
  const exporting::ProgressSink sink = [&](const exporting::Progress& progress) {
    if (progress.file == "Publishing verified ZIP\u2026") return stop_racer();
    if (progress.file != "Raced/assets/a.bin" || racer) return;
    for (const auto& entry : fs::directory_iterator(out)) {
      racer = std::make_unique<test_support::Racer>(std::vector<std::pair<fs::path, fs::path>>{{entry.path(), spare}});
    }
  };
  const auto export_once = [&] {
    fs::remove(spare);
    ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
    auto done = exporting::write_zip(destination, project.folder(), record, "Raced", "<!doctype html>", cancel, sink,
                                     temp.path());
    stop_racer();
    if (!done) {
      std::lock_guard seen(seen_mutex);
      refusals.insert(done.error());
      return;
    }
    written.fetch_add(1);
    EXPECT_TRUE(zip_files(destination).at("Raced/assets/a.bin") == bytes);
    fs::remove(destination);
  };
  const auto stuck = test_support::run_watched({export_once}, kRounds, kLimit, {spare});
  std::cout << "exports: " << written << " of " << kRounds << " written; " << exchanges << " exchanges\n";
  EXPECT_EQ(stuck, "") << "an export waited while reading its archive back";
  EXPECT_GT(exchanges, 0u);
  for (const auto& refusal : refusals) ADD_FAILURE() << refusal;
  EXPECT_EQ(tree(out), std::vector<std::string>{});
}

}  // namespace
}  // namespace export_test
