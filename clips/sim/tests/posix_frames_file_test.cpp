// The simulation's frames file is made new in the shared temporary folder:
// a link planted at its name is never followed, a plain file left there is
// replaced.

#include "sim/posix_frames_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace orvelle::clips::sim {
namespace {

namespace fs = std::filesystem;

// TMPDIR pointed at a folder of the test's own while it lives.
class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  std::optional<std::string> old_;
};

TEST(PosixFramesFile, ALinkAtItsNameIsNeverFollowedAndALeftFileIsReplaced) {
  OwnTemporaryFolder tmp;
  const fs::path name = frames_file_path();
  ASSERT_EQ(name.parent_path(), tmp.folder().path());
  const fs::path victim = tmp.folder().file("victim");
  write_whole_file(victim, {1, 2, 3, 4, 5});

  fs::create_symlink(victim, name);
  auto refused = PosixFramesFile::create(4096);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("the frames file: ", 0), 0u) << refused.error();
  EXPECT_EQ(read_whole_file(victim), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(fs::is_symlink(name));  // not ours to remove

  fs::remove(name);
  write_whole_file(name, std::vector<std::uint8_t>(10, 0xAB));
  {
    auto made = PosixFramesFile::create(4096);
    ASSERT_TRUE(made) << made.error();
    auto bytes = (*made)->bytes();
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes[0], 0) << "the left file's bytes are gone";
    EXPECT_EQ(fs::file_size(name), 4096u);
  }
  EXPECT_FALSE(fs::exists(name)) << "removed when the player lets it go";
  EXPECT_EQ(read_whole_file(victim), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace orvelle::clips::sim
