// The presentation ZIP writer: the entries it writes, its reports, its cancel points and failures.
#include <sys/stat.h>
#include <zip.h>

#include <ctime>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "export/presentation_zip.hpp"
#include "fixtures.hpp"

namespace export_test {
namespace {

using exporting::Progress;

// What the tests compare of one archive entry. The reader and the expected lists fill it by
// position, so the order of the fields matters, and the defaulted comparison takes in every one of
// them.
struct Entry {
  std::string name;
  std::string content;
  zip_uint16_t method = 0;
  std::time_t mtime = 0;
  zip_uint8_t system = 0;
  zip_uint32_t mode = 0;
  bool operator==(const Entry&) const = default;
};

// Every entry of an archive, in order, read with libzip.
std::vector<Entry> entries(const fs::path& file) {
  int code = 0;
  // ZIP_CHECKCONS makes libzip refuse an archive whose headers disagree with each other. The
  // archive is only read, so it is released with zip_discard, which writes nothing back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
  if (!archive) throw std::runtime_error("cannot open the archive: " + std::to_string(code));
  std::vector<Entry> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), i, 0, &stat);
    // The content gets its full size here, because the read below fills it in place.
    Entry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method, stat.mtime};
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive.get(), i, 0, &entry.system, &attributes);
    // For an entry made on Unix, the upper 16 bits of the external attributes hold the file type
    // and permissions, such as 0100644 for a plain file.
    entry.mode = attributes >> 16;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), i, 0), &zip_fclose);
    // Folders and empty files have nothing to read; for the others a short read counts as a
    // failure, so a cut entry cannot pass as a whole one.
    if (stat.size > 0 && zip_fread(file.get(), entry.content.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      throw std::runtime_error("cannot read " + entry.name);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// ZIP times carry no time zone and libzip reads them as local time, so the expected value is built
// with mktime as well. 1980 is the first year the format can hold. tm_year counts from 1900, and
// tm_isdst of -1 leaves daylight saving to the system.
std::time_t start_of_1980() {
  std::tm local{};
  local.tm_year = 80;
  local.tm_mday = 1;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

class ZipTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so out already has its path when the
  // body creates it.
  ZipTest() : project(temp / "project") { fs::create_directories(out); }

  // The name goes inside the archive and is independent of the destination's file name. The last
  // argument is the library folder, which holds the note of an unfinished export; it lies outside
  // the output folder, so leftovers() sees only what the export leaves beside its destination.
  std::expected<void, std::string> write(const std::string& name = "Case Study") {
    return exporting::write_zip(destination, project.folder(), project.record(), name, page, reports.cancel, reports.sink(),
                                temp.path());
  }
  // What the destination folder holds besides the destination: never a temporary file.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path() != destination) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The order counts: project and out are built from temp, and destination from out. A test that
  // changes out later must set destination too.
  TempDir temp;
  Project project;
  fs::path out = temp / "out";
  fs::path destination = out / "Case Study.zip";
  std::string page = "<!doctype html><title>page</title>";
  Reports reports;
};

TEST_F(ZipTest, WritesTheFolderThePageAndEveryAttachmentStoredAndDated1980) {
  const auto big = pattern_bytes(600 * 1024, 5);
  project.attach("assets/big.bin", big);
  project.attach("assets/sub/note.txt", "note", "text/plain");
  project.attach("assets/empty.bin", "");
  auto written = write();
  ASSERT_TRUE(written) << written.error();

  const auto when = start_of_1980();
  const zip_uint8_t unix = ZIP_OPSYS_UNIX;
  // The two folders come first, then the page, then the attachments in the order they were
  // attached. Only the top folder and assets/ get entries of their own; assets/sub/ exists just as
  // part of a name.
  EXPECT_EQ(entries(destination), (std::vector<Entry>{
                                      {"Case Study/", "", ZIP_CM_STORE, when, unix, 040755},
                                      {"Case Study/assets/", "", ZIP_CM_STORE, when, unix, 040755},
                                      {"Case Study/Case Study.html", page, ZIP_CM_STORE, when, unix, 0100644},
                                      {"Case Study/assets/big.bin", big, ZIP_CM_STORE, when, unix, 0100644},
                                      {"Case Study/assets/sub/note.txt", "note", ZIP_CM_STORE, when, unix, 0100644},
                                      {"Case Study/assets/empty.bin", "", ZIP_CM_STORE, when, unix, 0100644},
                                  }));
  struct stat info {};
  ASSERT_EQ(::stat(destination.c_str(), &info), 0);
  // The archive is readable and writable by its owner alone, whatever modes its entries carry.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ZipTest, NamesBeyondAsciiAndWithControlCharactersAreWrittenAsGiven) {
  project.attach("assets/a.bin", "a");
  // Both rounds write to the same destination, so the second also replaces a finished archive.
  for (const std::string name : {"D\u00e9ck \u2013 \U0001F680", "tab\tname"}) {
    ASSERT_TRUE(write(name)) << name;
    const auto written = entries(destination);
    ASSERT_EQ(written.size(), 4u);
    // The name is used twice, for the folder and for the page in it; indexes 0 and 1 are the two
    // folder entries.
    EXPECT_EQ(written[2].name, name + "/" + name + ".html");
    EXPECT_EQ(written[3].name, name + "/assets/a.bin");
  }
}

TEST_F(ZipTest, AnEntryThatDoesNotReadBackWithItsChecksumFailsTheExport) {
  const std::string marker = "unique attachment content";
  project.attach("assets/a.bin", marker);
  write_file(destination, "an older file");
  reports.on_report = [&](const Progress& p, Reports&) {
    if (!p.finishing) return;  // the archive is finished and synced: alter one stored byte
    for (const auto& entry : fs::directory_iterator(out)) {
      // The other file in the folder is the temporary archive, which has not replaced the older
      // file yet.
      if (entry.path() == destination) continue;
      auto bytes = read_file(entry.path());
      // Entries are stored without compression, so the marker can be found as plain bytes.
      // Changing one letter keeps every length and offset right, and only the checksum can give
      // the change away.
      bytes[bytes.find(marker)] = 'U';
      write_file(entry.path(), bytes);
    }
  };
  auto written = write();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Invalid checksum");
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(read_file(destination), "an older file");
}

TEST_F(ZipTest, ReportsEveryChunkThenTheVerificationAndThePublishing) {
  project.attach("assets/big.bin", pattern_bytes(600 * 1024, 5));
  project.attach("assets/empty.bin", "");
  ASSERT_TRUE(write());
  // The page is 34 bytes, so the total is 34 + 614400 = 614434. The page counts as done before the
  // first report, and the empty attachment adds neither bytes nor a report.
  const std::uint64_t start = page.size(), total = start + 600 * 1024;
  const std::string entry = "Case Study/assets/big.bin";
  // Chunks are 256 KiB: the 600 KiB attachment gives reports at 262178, 524322 and 614434 bytes.
  // The two flags are finishing, set while the archive is read back, and committing, set just
  // before it is published.
  EXPECT_EQ(reports.seen, (std::vector<Progress>{
                              {start + 256 * 1024, total, entry, false, false},
                              {start + 512 * 1024, total, entry, false, false},
                              {total, total, entry, false, false},
                              {total, total, "Verifying ZIP checksums\u2026", true, false},
                              {total, total, "Publishing verified ZIP\u2026", false, true},
                          }));
}

TEST_F(ZipTest, AGraphWithoutAttachmentsGivesThreeEntriesAndTwoReports) {
  ASSERT_TRUE(write());
  // The assets/ folder is written even when nothing goes into it; the third entry is the page.
  EXPECT_EQ(entries(destination).size(), 3u);
  const std::uint64_t total = page.size();
  EXPECT_EQ(reports.seen, (std::vector<Progress>{{total, total, "Verifying ZIP checksums\u2026", true, false},
                                                 {total, total, "Publishing verified ZIP\u2026", false, true}}));
}

TEST(PresentationName, AcceptsOneSafeFolderName) {
  // The limit is 240, and a blank or a dot is refused only at the end. The name with a NUL is
  // built with its length, as the literal alone would stop at the NUL.
  const std::vector<std::pair<std::string, bool>> cases{
      {std::string(240, 'n'), true},  {std::string(241, 'n'), false}, {"", false},
      {".", false},                   {"..", false},                  {"a:b", false},
      {"a/b", false},                 {"a\\b", false},                {std::string("a\0b", 3), false},
      {"ends in blank ", false},      {"ends in dot.", false},        {"inner.dot and blank", true},
      {"tab\tand \u00e9", true},       {"\u20ac", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(exporting::valid_presentation_name(name), valid) << name;
}

TEST_F(ZipTest, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    std::string name;
    fs::path destination;
    std::string message;
  };
  // The root has no folder above it to write into. The last case shows that the temporary file is
  // created beside the destination; the rest of its name varies, so the messages are compared only
  // by their start.
  const std::vector<Case> cases{
      {"bad:name", destination, "Invalid presentation name."},
      {"Case", "/", "Missing output folder."},
      {"Case", out / "missing" / "x.zip", "No such file or directory (os error 2) at path \"" + (out / "missing").string() + "/.tmp"},
  };
  for (const auto& c : cases) {
    destination = c.destination;
    auto written = write(c.name);
    ASSERT_FALSE(written) << c.name;
    EXPECT_TRUE(written.error().starts_with(c.message)) << written.error();
    EXPECT_TRUE(fs::is_empty(out));
  }
  // One byte past the limit, with a valid name and an existing folder, so that only the size can
  // be refused.
  page.assign(exporting::page_limit + 1, ' ');
  destination = out / "x.zip";
  auto written = write();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Presentation metadata is too large.");
}

TEST_F(ZipTest, ACancelAtAnyCancelPointLeavesNoTemporaryFileAndTheDestinationUntouched) {
  // Each attachment takes four chunks of 256 KiB, so a cancel at the first report of either one
  // comes with most of it still unread.
  project.attach("assets/a.bin", pattern_bytes(1024 * 1024, 3));
  project.attach("assets/b.bin", pattern_bytes(1024 * 1024, 4));
  write_file(destination, "an older file");
  const std::vector<std::function<bool(const Progress&)>> moments{
      [](const Progress&) { return true; },                             // the first chunk of the first entry
      [](const Progress& p) { return p.file.ends_with("/b.bin"); },    // inside the second entry
      [](const Progress& p) { return p.finishing; },                  // the read-back has begun
  };
  for (std::size_t i = 0; i < moments.size(); ++i) {
    // The round before left the flag set, which would stop this export before its first report.
    reports.cancel = false;
    reports.on_report = [&](const Progress& p, Reports& r) {
      if (moments[i](p)) r.cancel = true;
    };
    auto written = write();
    ASSERT_FALSE(written) << "moment " << i;
    EXPECT_EQ(written.error(), "Export cancelled.");
    EXPECT_TRUE(leftovers().empty()) << "moment " << i;
    EXPECT_EQ(read_file(destination), "an older file");
  }
  // The last callback refers to the loop's own counter, which is gone by now, so it must not be
  // called again. With the flag set beforehand, the export has to stop without help from a report.
  reports.on_report = nullptr;
  reports.cancel = true;
  auto written = write();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Export cancelled.");
  EXPECT_TRUE(leftovers().empty());

  // A cancel after the last cancel point is too late: the export completes.
  reports.cancel = false;
  // The committing report is the last one, and the flag is not looked at after it.
  reports.on_report = [](const Progress& p, Reports& r) {
    if (p.committing) r.cancel = true;
  };
  ASSERT_TRUE(write());
  EXPECT_EQ(entries(destination).size(), 5u);
}

TEST_F(ZipTest, AStoredFileThatChangesSizeDuringTheExportFailsIt) {
  const auto id = project.attach("assets/a.bin", pattern_bytes(300 * 1024));
  write_file(destination, "an older file");
  // One size grows, one falls below the 256 KiB already read at the first report, and one is a
  // single byte short.
  for (std::size_t size : {400 * 1024, 100 * 1024, 300 * 1024 - 1}) {
    // Restores the full file, since the round before left it with another size.
    write_file(project.stored(id), pattern_bytes(300 * 1024));
    bool changed = false;
    reports.on_report = [&](const Progress&, Reports&) {
      // std::exchange returns the old value, so the file is rewritten at the first report only:
      // one chunk has been read by then and 44 KiB remain.
      if (!std::exchange(changed, true)) write_file(project.stored(id), pattern_bytes(size));
    };
    auto written = write();
    ASSERT_FALSE(written) << size;
    EXPECT_EQ(written.error(), "Attachment changed during export: Case Study/assets/a.bin");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(read_file(destination), "an older file");
  }
}

// An attachment of exactly 0xFFFFFFFF bytes (a sparse stored file) goes into the archive in
// large-file mode, its central record carries its sizes, and a reader gets its size and the entry
// after it right. The archive itself holds 4 GiB: skipped where the disk has not room for it.
TEST_F(ZipTest, AnAttachmentOfExactly0xFFFFFFFFBytesReadsBackWithItsSizes) {
  // In a 32-bit size field this value means that the real size is in the ZIP64 extra field, so a
  // file of exactly this size cannot be recorded there directly.
  constexpr std::uintmax_t size = 0xFFFFFFFFull;
  if (fs::space(temp.path()).available < 3 * size) GTEST_SKIP() << "the disk has not 12 GiB free for a 4 GiB archive";
  const auto big = project.attach("assets/big.bin", "");
  // Grown on disk, so the test never holds 4 GiB in memory.
  fs::resize_file(project.stored(big), size);
  project.attach("assets/after.txt", "after the large one", "text/plain");

  auto written = write();
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(leftovers().empty());

  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(destination.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
  ASSERT_TRUE(archive) << code;
  ASSERT_EQ(zip_get_num_entries(archive.get(), 0), 5);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(archive.get(), 3, 0, &stat), 0);
  EXPECT_STREQ(stat.name, "Case Study/assets/big.bin");
  EXPECT_EQ(stat.size, size);
  // Stored entries take the same room in the archive as outside it.
  EXPECT_EQ(stat.comp_size, size);
  EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> after(zip_fopen_index(archive.get(), 4, 0), &zip_fclose);
  ASSERT_TRUE(after);
  // The buffer is longer than the 19 bytes expected, so extra content would show up in the
  // comparison.
  std::string text(64, '\0');
  text.resize(static_cast<std::size_t>(zip_fread(after.get(), text.data(), text.size())));
  EXPECT_EQ(text, "after the large one");

  // The central records: the large entry's 32-bit sizes are 0xFFFFFFFF and its ZIP64 extra field
  // holds both; the entry after it, which needs the extra field for its offset, has its sizes
  // there too (Info-ZIP's unzip reads them from there after an entry of exactly that size).
  const auto length = fs::file_size(destination);
  std::ifstream in(destination, std::ios::binary);
  // The central records stand at the end of the archive, and those of five short names fit easily
  // into 4096 bytes.
  std::string tail(4096, '\0');
  in.seekg(static_cast<std::streamoff>(length - tail.size()));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // ZIP numbers are little-endian, so this goes from the last byte to the first: the bytes 13 00
  // give 19. The cast keeps bytes from 0x80 up from turning negative.
  auto number = [&](std::size_t offset, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(tail[offset + i]);
    return value;
  };
  // Finds an entry's central record by its signature. The name's length is at offset 28 and the
  // name itself at 46, after the fixed part; checking both passes over other entries and names
  // that merely begin alike.
  auto record = [&](const std::string& name) {
    for (auto found = tail.find("PK\x01\x02"); found != std::string::npos; found = tail.find("PK\x01\x02", found + 1)) {
      if (number(found + 28, 2) == name.size() && tail.compare(found + 46, name.size(), name) == 0) return found;
    }
    return std::string::npos;
  };
  struct Case {
    std::string name;
    std::vector<std::uint64_t> extra;  // the ZIP64 extra field's values
  };
  // The values stand in the order size, stored size, offset. The large entry starts at 179: 41 and
  // 48 bytes for the folders, 90 for the page. Its own header takes 30 + 25 for the name + 20 for
  // the extra field, so its data starts at 254 and the next entry at size + 254.
  for (const auto& c : std::vector<Case>{{"Case Study/assets/big.bin", {size, size}},
                                         {"Case Study/assets/after.txt", {19, 19, size + 254}}}) {
    const auto at = record(c.name);
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_EQ(number(at + 20, 4), 0xFFFFFFFFu) << c.name;
    EXPECT_EQ(number(at + 24, 4), 0xFFFFFFFFu) << c.name;
    // The large entry's offset of 179 fits into 32 bits and stays in the record; the later one
    // does not fit and moves to the extra field.
    EXPECT_EQ(number(at + 42, 4), c.extra.size() == 3 ? 0xFFFFFFFFu : 179u) << c.name;
    const auto extra = at + 46 + c.name.size();
    // The extra field is a 4-byte header and 8 bytes for each value: 20 bytes for the large entry,
    // 28 for the one after it. An exact match also rules out any further extra field.
    ASSERT_EQ(number(at + 30, 2), 4 + 8 * c.extra.size()) << c.name;
    // 1 is the identifier of the ZIP64 extra field.
    ASSERT_EQ(number(extra, 2), 1u) << c.name;
    ASSERT_EQ(number(extra + 2, 2), 8 * c.extra.size()) << c.name;
    for (std::size_t i = 0; i < c.extra.size(); ++i) EXPECT_EQ(number(extra + 4 + 8 * i, 8), c.extra[i]) << c.name << " " << i;
  }
}

TEST_F(ZipTest, AFullOrReadOnlyDiskGivesTheSystemsMessageAndLeavesNothing) {
  const Mount full(temp / "full", "size=1m", false);
  if (!full) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
  const Mount read_only(temp / "read-only", "size=1m", true);
  // The attachment is twice the size of the small disk, so the export starts there and runs out of
  // room on the way.
  project.attach("assets/a.bin", pattern_bytes(2 * 1024 * 1024, 1));

  // The project stays on the ordinary disk; only the output moves.
  out = full.path();
  destination = out / "Case Study.zip";
  auto written = write();
  ASSERT_FALSE(written);
  // The message names the folder that could not be written.
  EXPECT_EQ(written.error(), "No space left on device (os error 28) at path \"" + out.string() + "\"");
  EXPECT_TRUE(fs::is_empty(out));
  
  // Without the read-only mount just this part is left out, and the checks above still count.
  if (read_only) {
    destination = read_only.path() / "Case Study.zip";
    written = write();
    ASSERT_FALSE(written);
    // Here creating the temporary file already fails, so the message names that file and not the
    // folder.
    EXPECT_TRUE(written.error().starts_with("Read-only file system (os error 30) at path \"" + read_only.path().string() + "/.tmp"))
        << written.error();
  }
}

}  // namespace
}  // namespace export_test
