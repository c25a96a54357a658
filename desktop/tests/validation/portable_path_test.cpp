/*
 * Runs validation::portable_path over a table of paths and compares each answer with the verdict
 * in its row. Many rows sit in pairs on either side of a limit: a name of 255 characters passes
 * and 256 fails, com0 and com10 pass while COM1 and com9.x fail.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "validation/validation.hpp"

namespace {

// The path is a std::string because one row holds a zero byte, which a plain C string could not
// carry.
struct PathCase {
  std::string path;
  bool portable;
};

TEST(PortablePath, Table) {
  // The explicit length 10 counts "assets/" (7), a, the zero byte and b; without it the text would
  // end at "assets/a" and the row would test nothing new.
  const std::vector<PathCase> cases = {
      {"assets/a.png", true},
      {"assets/dir/sub/file-1_2.TXT", true},
      {"assets/.hidden", true},
      {"assets/com0", true},
      {"assets/lpt0.bin", true},
      {"assets/console.txt", true},
      {"assets/com10", true},
      {"assets/conx.txt", true},
      {"assets/my.con", true},
      {"assets/" + std::string(255, 'a'), true},
      {"assets/" + std::string(256, 'a'), false},
      {"assets/" + std::string(300, 'a') + "/b", false},
      {"", false},
      {"assets", false},
      {"assets/", false},
      {"asset/a.png", false},
      {"Assets/a.png", false},
      {"/assets/a.png", false},
      {"assets//a.png", false},
      {"assets/a.png/", false},
      {"assets/./a.png", false},
      {"assets/../a.png", false},
      {"assets/dir/..", false},
      {"assets/a.", false},
      {"assets/dir./a.png", false},
      {"assets/a b.png", false},
      {"assets/a\\b.png", false},
      {"assets/a:b", false},
      {"assets/\xC3\xA9.png", false},
      {std::string("assets/a\0b", 10), false},
      {"assets/con", false},
      {"assets/con.txt", false},
      {"assets/CON", false},
      {"assets/Prn.tar.gz", false},
      {"assets/aux", false},
      {"assets/nul.png", false},
      {"assets/COM1", false},
      {"assets/com9.x", false},
      {"assets/lpt9.mp3", false},
      {"assets/LPT5", false},
      {"assets/nul/a.png", false},
  };
  for (const PathCase& c : cases) {
    // The quotes keep the row with the empty path visible in a failure message.
    EXPECT_EQ(validation::portable_path(c.path), c.portable) << '"' << c.path << '"';
  }
}

}  // namespace
