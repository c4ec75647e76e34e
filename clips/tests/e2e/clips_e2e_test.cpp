// orvelle-clips.exe itself, under Wine: what the client sees of it.

#include "tools/e2e/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>

namespace orvelle::e2e {
namespace {

constexpr const char* kUsage =
    "usage: orvelle-clips --pid <pid> | --title <substring> [--fps N] [--bitrate N] "
    "[--seconds N] [--audio] [--mic [--mic-device ID] [--mic-volume %]] "
    "(--json | --duration S [--quiet]) | --list-mics\n";

// How long a line or an end that is to come is waited for: Wine starts and
// runs slowly on a loaded machine, so this is a deadline, never a judgement.
constexpr std::chrono::seconds kPatience{60};

Outcome clips(const std::vector<std::string>& args, const std::string& input = "") {
  return run_windows(ORVELLE_CLIPS_EXE, args, input);
}

void expect_no_cr(const Outcome& o) {
  EXPECT_EQ(o.out.find('\r'), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find('\r'), std::string::npos) << o.err;
}

TEST(ClipsExe, Exists) { ASSERT_TRUE(std::filesystem::exists(ORVELLE_CLIPS_EXE)); }

TEST(ClipsExe, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, kUsage},
      {{"--pid", "0"}, kUsage},
      {{"--pid", "abc", "--json"}, kUsage},
      {{"--pid=5"}, "unknown argument --pid=5\n"},
      {{"--list-mics", "--bogus"}, "unknown argument --bogus\n"},
      {{"--pid", "5", "game.exe"}, "unknown argument game.exe\n"},
      {{"--fps", "30", "C:\\path with space\\x"}, "unknown argument C:\\path with space\\x\n"},
  };
  for (const auto& c : cases) {
    Outcome o = clips(c.args);
    EXPECT_EQ(o.exit_code, 2) << testing::PrintToString(c.args);
    EXPECT_EQ(o.err, c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(o.out, "");
  }
}

// Wine's audio stack without a sound server has no capture endpoint and no
// default one; --json changes nothing.
TEST(ClipsExe, ListsWhatWinesAudioStackHas) {
  for (const auto& args : {std::vector<std::string>{"--list-mics"}, std::vector<std::string>{"--list-mics", "--json"}}) {
    Outcome mics = clips(args);
    EXPECT_EQ(mics.exit_code, 0);
    EXPECT_EQ(mics.out, "{\"default\":null,\"mics\":[]}\n");
    expect_no_cr(mics);
  }
}

// Wine's source reader opens an H.264/AAC MP4 of ffmpeg's and decodes it.
// Wine 8's cannot give RGB32 (MF_E_TOPO_CODEC_NOT_FOUND, for which Wine has
// no text): --play takes its start-up error path, one "error" line and exit
// code 1, with no "ready" and no "audio" line. Wine 10's can: the clip is
// "ready", its sound fails on a machine without a playback device, its
// pictures may fail too, and "stop" ends it. A clip that is not there fails the same way under both,
// with the system's error.
TEST(ClipsPlayer, UnderWineStartUpFailsWithOneErrorLine) {
  auto dir = std::filesystem::temp_directory_path() / ("orvelle-play-e2e-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string clip = (dir / "clip.mp4").string();
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180:rate=30 -f lavfi -i "
                           "sine=frequency=440:sample_rate=48000 -t 2 -c:v libx264 -preset ultrafast "
                           "-pix_fmt yuv420p -c:a aac -ac 2 '" + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  Outcome played = clips({"--play", "Z:" + clip, "--autoplay"}, "{\"cmd\":\"stop\"}\n");
  if (played.out.starts_with("{\"event\":\"error\"")) {
    EXPECT_EQ(played.exit_code, 1);
    EXPECT_EQ(played.out, "{\"event\":\"error\",\"message\":\"0xC00D5212\"}\n");
  } else {
    EXPECT_EQ(played.exit_code, 0);
    // After "ready" the sound's failure comes, and, when the pictures fail
    // too (Wine 10's decoded picture is smaller than its geometry), their
    // "error" line, before or after it: the two threads race.
    static const std::regex ready(
        R"re(\{"duration":2\.0,"event":"ready","h":180,"map":"[^"]+\.bin","slotBytes":230400,"slots":3,"w":320\}\n)re"
        R"re((\{"event":"error","message":"[^"]*0x[0-9A-F]{8}\)?"\}\n)?)re"
        R"re(\{"event":"audio","state":"error: [^"]*0x[0-9A-F]{8}\)?"\}\n[\s\S]*)re");
    EXPECT_TRUE(std::regex_match(played.out, ready)) << played.out;
  }
  expect_no_cr(played);

  Outcome missing = clips({"--play", "Z:" + (dir / "missing.mp4").string()});
  EXPECT_EQ(missing.exit_code, 1);
  static const std::regex error(R"re(\{"event":"error","message":"[^"]*\(?0x[0-9A-F]{8}\)?"\}\n)re");
  EXPECT_TRUE(std::regex_match(missing.out, error)) << missing.out;
  std::filesystem::remove_all(dir);
}

// The storyboard reads clips through the same source reader, so under Wine
// 8 it stops where the player does: one {"error": …} line on standard
// output, exit code 1, and neither file written. Under Wine 10 it stops the
// same way at the first picture, whose buffer is smaller than the picture
// size the reader gives, or, now and then, goes through; Wine's GStreamer
// may complain on standard error.
// A clip that is not there gives the system's text.
TEST(ClipsStoryboard, UnderWineTheReaderStopsItWithOneErrorLine) {
  auto dir = std::filesystem::temp_directory_path() / ("orvelle-board-e2e-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string clip = (dir / "game.mp4").string();
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x180:rate=30 -t 3 "
                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 '" + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  Outcome board = clips({"--storyboard", "Z:" + clip, "--json"});
  static const std::regex gstreamer_only(R"re((\n|\(wine:[0-9]+\): GStreamer[^\n]*\n)*)re");
  EXPECT_TRUE(std::regex_match(board.err, gstreamer_only)) << board.err;
  expect_no_cr(board);
  if (board.exit_code == 0) {
    // Wine 10's decoder gives a whole picture now and then: the storyboard
    // is then cut, both files written and no error named.
    EXPECT_EQ(board.out.find("\"error\""), std::string::npos) << board.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "game.frames"));
    EXPECT_TRUE(std::filesystem::exists(dir / "game.json"));
  } else {
    EXPECT_EQ(board.exit_code, 1);
    EXPECT_TRUE(board.out == "{\"error\":\"0xC00D5212\"}\n" ||
                board.out == "{\"error\":\"the decoded picture is smaller than its geometry (0x8007000D)\"}\n")
        << board.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "game.frames"));
    EXPECT_FALSE(std::filesystem::exists(dir / "game.json"));
  }

  Outcome missing = clips({"--storyboard", "Z:" + (dir / "missing.mp4").string()});
  EXPECT_EQ(missing.exit_code, 1);
  static const std::regex error(R"re(\{"error":"[^"]+ \(0x80070002\)"\}\n)re");
  EXPECT_TRUE(std::regex_match(missing.out, error)) << missing.out;
  std::filesystem::remove_all(dir);
}

// A game window of the window host, titled uniquely for the test.
struct GameWindow {
  std::string title;
  std::string process_id;  // as Windows numbers it
  std::unique_ptr<Background> host;
};

GameWindow game_window(const std::vector<std::string>& options = {}) {
  GameWindow game;
  game.title = "Orvelle Game " + std::to_string(std::random_device{}());
  std::vector<std::string> args = {"--game", game.title};
  args.insert(args.end(), options.begin(), options.end());
  game.host = start_windows(ORVELLE_WINDOW_HOST_EXE, args);
  auto lines = game.host->lines_until("ready", kPatience);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ready");
  if (!lines.empty()) {
    std::istringstream first(lines.front());
    std::string word, handle;
    first >> word >> handle >> game.process_id;
  }
  return game;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The status error a failed recording ends with carries the system's text.
void expect_system_error(const std::string& line) {
  static const std::regex status(R"re(\{"event":"status","message":"[^"]+ \(0x[0-9A-F]{8}\)","state":"error"\})re");
  EXPECT_TRUE(std::regex_match(line, status)) << line;
}

const char* kWaiting =
    R"({"event":"waiting","reason":"the game window is minimised or too small to record"})";

// orvelle-clips beside the test, for a test that acts on what it has seen
// of it: its lines are read as they come, its standard error goes to a file
// that is read once it has ended.
class ClipsBeside {
 public:
  explicit ClipsBeside(const std::vector<std::string>& args)
      : err_path_(std::filesystem::temp_directory_path() /
                  ("orvelle-clips-err-" + std::to_string(std::random_device{}()))) {
    std::vector<std::string> argv = {"/bin/sh", "-c", R"(err=$1; shift; exec "$@" 2>"$err")",
                                     "sh", err_path_.string(), ORVELLE_WINE_RUN, ORVELLE_CLIPS_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    process_ = std::make_unique<Background>(argv);
  }
  ~ClipsBeside() {
    process_.reset();
    std::filesystem::remove(err_path_);
  }

  // Its lines up to and with `line`; fewer when it ends first.
  std::vector<std::string> lines_until(std::string_view line) {
    return process_->lines_until(line, kPatience);
  }
  // Its end: the exit code, the lines not read yet and its standard error.
  Outcome end() {
    Outcome o;
    while (auto line = process_->next_line(kPatience)) o.out += *line + "\n";
    o.exit_code = process_->wait(kPatience);
    std::ifstream err(err_path_, std::ios::binary);
    o.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return o;
  }

 private:
  std::filesystem::path err_path_;
  std::unique_ptr<Background> process_;
};

// Wine has no window capture: the session runs for real up to it, finding
// the window, naming it and the GPU that shows it, and ends there.
TEST(ClipsRecording, StartsForRealUpToTheCapture) {
  GameWindow game = game_window();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"by title", {"--title", game.title, "--json"}},
      {"by process id", {"--json", "--pid", game.process_id}},
      // A value option at the end takes an empty value: the title is
      // present and matches every window.
      {"an empty title", {"--pid", game.process_id, "--json", "--title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = clips(c.args);
    EXPECT_EQ(o.exit_code, 1);
    auto lines = split_lines(o.out);
    ASSERT_EQ(lines.size(), 3u) << o.out << o.err;
    EXPECT_EQ(lines[0], R"({"event":"log","message":"window \")" + game.title + R"(\""})");
    static const std::regex gpu(R"re(\{"event":"log","message":"gpu \\".*\\" \(vendor [0-9a-f]{4}\)"\})re");
    EXPECT_TRUE(std::regex_match(lines[1], gpu)) << lines[1];
    expect_system_error(lines[2]);
    EXPECT_EQ(o.err, "");
    expect_no_cr(o);
  }
}

TEST(ClipsRecording, WithoutJsonEverythingGoesToStandardError) {
  GameWindow game = game_window();
  Outcome o = clips({"--title", game.title});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "");
  auto lines = split_lines(o.err);
  ASSERT_EQ(lines.size(), 3u) << o.err;
  EXPECT_EQ(lines[0], "window \"" + game.title + "\"");
  EXPECT_TRUE(lines[1].starts_with("gpu \"")) << lines[1];
  expect_system_error(lines[2]);
}

// The window changes only once the client has seen the wait: a wait that
// is not announced fails here, whatever the machine's speed.
TEST(ClipsRecording, WaitsForAWindowTooSmallToRecord) {
  GameWindow game = game_window({"--client", "400x60"});
  ClipsBeside clips({"--title", game.title, "--json"});
  ASSERT_EQ(clips.lines_until(kWaiting), std::vector<std::string>{kWaiting});
  ASSERT_TRUE(game.host->send("grow"));
  Outcome o = clips.end();
  EXPECT_EQ(o.exit_code, 1);
  auto lines = split_lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  EXPECT_EQ(lines[0], R"({"event":"log","message":"window \")" + game.title + R"(\""})");
  expect_system_error(lines[2]);
}

TEST(ClipsRecording, AWindowClosedWhileWaitedForEndsTheRecording) {
  GameWindow game = game_window({"--client", "400x60"});
  ClipsBeside clips({"--title", game.title, "--json"});
  ASSERT_EQ(clips.lines_until(kWaiting), std::vector<std::string>{kWaiting});
  ASSERT_TRUE(game.host->send("close"));
  Outcome o = clips.end();
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, R"({"event":"ended","reason":"the game window closed"})" "\n");
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace orvelle::e2e
