// Files of ours made new and moved under Wine, with what others may have
// left or planted at their names. Wine opens a link as what it points to,
// so a link here is one it cannot hold as itself: it must be refused, and
// what it points to never made, written or moved.

#include "common/tests/support/unix_link_win.h"
#include "common/win/new_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace orvelle::win {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path path;
  Scratch() {
    static std::atomic<int> count{0};
    path = fs::temp_directory_path() /
           ("orvelle-new-file-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
    fs::create_directories(path);
  }
  ~Scratch() { test::unix_remove(path); }
};

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write(const HeldEntry& file, std::string_view text) {
  DWORD written = 0;
  return WriteFile(file.handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

Result<HeldEntry> make(const fs::path& path) {
  return create_new_file(path.wstring(), GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
}

TEST(NewFile, AFileAnEmptyFolderLeftAtTheNameGoAndAFolderWithEntriesStays) {
  Scratch scratch;
  const fs::path name = scratch.path / "answer.part";
  auto made_over = [&](auto&& leave) {
    leave();
    auto made = make(name);
    if (!made) return false;
    EXPECT_TRUE(write(*made, "new"));
    made = {};
    return fs::is_regular_file(name) && contents(name) == "new" && fs::remove(name);
  };
  EXPECT_TRUE(made_over([] {}));
  EXPECT_TRUE(made_over([&] { std::ofstream(name, std::ios::binary) << "left by a run"; }));
  EXPECT_TRUE(made_over([&] { fs::create_directory(name); }));

  fs::create_directories(name / "inner");
  std::ofstream(name / "inner" / "kept.txt", std::ios::binary) << "kept";
  auto refused = make(name);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, 0x80070091u);  // ERROR_DIR_NOT_EMPTY
  EXPECT_EQ(contents(name / "inner" / "kept.txt"), "kept");
}

TEST(NewFile, ALinkAtTheNameIsRefusedAndWhatItLeadsToNeverMade) {
  Scratch scratch, elsewhere;
  const fs::path name = scratch.path / "answer.part", victim = elsewhere.path / "victim.txt",
                 absent = elsewhere.path / "absent.txt", folder = elsewhere.path / "folder";
  std::ofstream(victim, std::ios::binary) << "precious";
  fs::create_directory(folder);
  std::ofstream(folder / "inside.txt", std::ios::binary) << "inside";
  // A link to a file and one to a folder: Wine holds what they lead to,
  // whose final path is not the name's.
  for (const fs::path& target : {victim, folder}) {
    ASSERT_TRUE(test::unix_link(target, name));
    auto refused = make(name);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, kStoppedOnLink);
    test::unix_remove(name);
  }
  EXPECT_EQ(contents(victim), "precious");
  EXPECT_EQ(contents(folder / "inside.txt"), "inside");
  // A link to nothing (what it led to deleted): taken, yet nothing there to
  // hold, until the name is given up; what it points to is never made.
  std::ofstream(absent, std::ios::binary) << "for now";
  ASSERT_TRUE(test::unix_link(absent, name));
  ASSERT_TRUE(fs::remove(absent));
  auto refused = make(name);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, 0x80070050u);  // ERROR_FILE_EXISTS
  EXPECT_FALSE(fs::exists(absent));
}

// Moved through its handle over what stands at the target as itself: a
// link there is replaced, and what it led to is left alone. (Wine moves the
// name a handle was opened with, so a file whose name was taken from under
// its handle cannot be shown here.)
TEST(NewFile, TheFileHeldIsMovedOverTheTargetAndALinkThereIsReplaced) {
  Scratch scratch, elsewhere;
  const fs::path part = scratch.path / "result.part", target = scratch.path / "result",
                 victim = elsewhere.path / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "precious";
  ASSERT_TRUE(test::unix_link(victim, target));
  auto made = make(part);
  ASSERT_TRUE(made);
  ASSERT_TRUE(write(*made, "written"));
  ASSERT_TRUE(rename_held(made->handle.get(), target.wstring()));
  made = {};
  EXPECT_EQ(contents(target), "written");  // no longer the link
  EXPECT_FALSE(fs::exists(part));
  EXPECT_EQ(contents(victim), "precious");
}

}  // namespace
}  // namespace orvelle::win
