#include "play/frames_file_win.h"

#include "common/tests/support/unix_link_win.h"
#include "common/utf.h"
#include "common/win/owner.h"
#include "play/frames_layout.h"
#include "play/frames_writer.h"
#include "play/fake_video.h"
#include "play/player.h"
#include "play/player_ports.h"
#include "support/captured_lines.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

namespace orvelle::clips {
namespace {

std::wstring wide(const std::string& s) {
  std::u16string w = utf8_to_utf16(s);
  return std::wstring(w.begin(), w.end());
}

TEST(FramesFileWin, IsTheTemporaryFoldersDeleteOnCloseFileTheClientCanOpenAndMap) {
  FramesSize size = *frames_size(16, 8);
  auto file = create_frames_file_win(size.file_bytes);
  ASSERT_TRUE(file) << file.error();
  const std::string path = (*file)->path();
  EXPECT_NE(path.find("orvelle-play-" + std::to_string(GetCurrentProcessId()) + ".bin"), std::string::npos) << path;
  ASSERT_EQ((*file)->bytes().size(), size.file_bytes);
  for (std::uint8_t b : (*file)->bytes()) ASSERT_EQ(b, 0);
  FramesWriter writer(**file, 16, 8, size);

  // The client's open: read and write, sharing read, write and delete.
  win::Handle client(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  ASSERT_TRUE(client) << GetLastError();
  win::Handle mapping(CreateFileMappingW(client.get(), nullptr, PAGE_READWRITE, 0, 0, nullptr));
  ASSERT_TRUE(mapping);
  win::MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(view);
  EXPECT_EQ(std::memcmp(view.get(), "QVRM", 4), 0);
  std::uint32_t word = 0;
  std::memcpy(&word, static_cast<std::uint8_t*>(view.get()) + 16, 4);
  EXPECT_EQ(word, 1u);

  // Gone once the last handle, the client's, closes.
  file->reset();
  EXPECT_NE(GetFileAttributesW(wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
  view.reset();
  mapping.reset();
  client.reset();
  EXPECT_EQ(GetFileAttributesW(wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FramesFileWin, ALinkAtItsNameIsNeverFollowedAndALeftFileIsReplaced) {
  namespace fs = std::filesystem;
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  fs::path name = fs::path(temp) / ("orvelle-play-" + std::to_string(GetCurrentProcessId()) + ".bin");
  fs::path target = fs::path(temp) / ("orvelle-play-test-target-" + std::to_string(GetCurrentProcessId()));
  std::ofstream(target, std::ios::binary) << "precious";
  ASSERT_TRUE(test::unix_link(target, name));
  FramesSize size = *frames_size(16, 8);
  auto refused = create_frames_file_win(size.file_bytes);
  EXPECT_FALSE(refused);
  test::unix_remove(name);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  in.close();
  fs::remove(target);

  // A plain file a player of the same id left behind.
  std::ofstream(name, std::ios::binary) << "left";
  auto file = create_frames_file_win(size.file_bytes);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ((*file)->bytes().size(), size.file_bytes);
  file->reset();
  EXPECT_FALSE(fs::exists(name));
}

DWORD WINAPI no_temp_path(DWORD, LPWSTR) {
  SetLastError(ERROR_ENVVAR_NOT_FOUND);
  return 0;
}
DWORD WINAPI relative_temp_path(DWORD size, LPWSTR buffer) {
  const std::wstring folder = L"frames-here\\";
  if (size <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  std::wmemcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

// The player's start on the real frames file with a scripted clip, the
// temporary folder asked of `temp_path`.
class TempPathPlatform final : public PlayerPlatform {
 public:
  // Should the start go through after all, the player stops at once: the
  // input ends at once. (Not a temporary file: Wine's tmpfile now and then
  // gives none on a loaded machine.)
  explicit TempPathPlatform(TempPathFunction temp_path)
      : temp_path_(temp_path), input_(std::fopen("NUL", "rb")) {}
  ~TempPathPlatform() override {
    if (input_) std::fclose(input_);
  }
  Status start_media() override { return {}; }
  PlayTime& time() override { return time_; }
  Result<std::unique_ptr<VideoReader>> open_video(const std::string&) override {
    return std::unique_ptr<VideoReader>(std::make_unique<FakeVideoReader>(ScriptedVideo{}));
  }
  Result<std::optional<std::unique_ptr<SoundReader>>> open_sound(const std::string&) override {
    return std::optional<std::unique_ptr<SoundReader>>();
  }
  Result<std::unique_ptr<SoundDevice>> open_device(const SoundFormat&) override {
    return error(fail("no device"));
  }
  std::expected<std::unique_ptr<FramesFile>, std::string> create_frames_file(std::uint64_t bytes) override {
    return create_frames_file_win(bytes, temp_path_);
  }
  std::FILE* input() override { return input_; }

 private:
  TempPathFunction temp_path_;
  std::FILE* input_;
  SteadyPlayTime time_;
};

// Without a temporary folder, or with one that is not a full path, the file
// is not made in the working folder: the start fails with one "error" line,
// as for any frames file that cannot be made.
TEST(FramesFileWin, NoTemporaryFolderOrARelativeOneFailsThePlayersStart) {
  namespace fs = std::filesystem;
  struct Case {
    TempPathFunction temp_path;
    const char* line;
  } cases[] = {
      {no_temp_path, R"re(\{"event":"error","message":"the frames file: no temporary folder: [^"]*\(?0x800700CB\)?"\}\n)re"},
      {relative_temp_path,
       R"re(\{"event":"error","message":"the frames file: the temporary folder is not a full path: frames-here\\\\"\}\n)re"},
  };
  const std::string name = "orvelle-play-" + std::to_string(GetCurrentProcessId()) + ".bin";
  fs::create_directory("frames-here");
  for (const auto& c : cases) {
    // Lives on: a thread a failed start leaves behind may still hold it.
    static std::vector<std::unique_ptr<TempPathPlatform>> platforms;
    platforms.push_back(std::make_unique<TempPathPlatform>(c.temp_path));
    CapturedLines lines;
    PlayerOptions options;
    options.path = "clip.mp4";
    EXPECT_EQ(run_player(options, *platforms.back()), 1) << c.line;
    EXPECT_TRUE(std::regex_match(lines.out(), std::regex(c.line))) << lines.out();
    EXPECT_FALSE(fs::exists(name));
    EXPECT_FALSE(fs::exists(fs::path("frames-here") / name));
  }
  fs::remove_all("frames-here");
}

}  // namespace
}  // namespace orvelle::clips
