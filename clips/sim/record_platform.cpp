/*
 * Assembles the recording session's platform for the simulated machine: a scripted window, steady
 * clocks, the scenario's epoch, simulated capture and sound, commands from standard input, and
 * clip saves muxed with FFmpeg into POSIX files. SimRecordPlatform keeps a reference to the
 * scenario, so the Scenario must outlive it. window_, game_clock_ and epoch_ are built before
 * windows_ and are handed to windows_, to the capture factory and to the sound platform, so all of
 * them work from one timeline; the member order is what makes that construction order hold.
 */
#include "sim/record_platform.h"

#include "mp4/clip_writer.h"
#include "record/sound_start.h"
#include "record/stats_counters.h"
#include "record/steady_session_clock.h"
#include "record/writer_threads.h"
#include "sim/ffmpeg/av_error.h"
#include "sim/ffmpeg/clip_muxer.h"
#include "sim/posix_clip_files.h"
#include "sim/sim_capture.h"
#include "sim/sim_sound.h"

#include <chrono>
#include <thread>

namespace orvelle::clips::sim {
namespace {

// The clip writer's platform for one save.
class SimClips final : public ClipPlatform {
 public:
  // Each save opens its own muxer for the clip's path.
  Result<std::unique_ptr<Muxer>> open_muxer(std::string_view path) override {
    return ClipMuxer::open(path);
  }
  ClipFiles& files() override { return files_; }
  void sleep_for(Ticks wait) override { std::this_thread::sleep_for(wait); }

 private:
  PosixClipFiles files_;
};

// Every save builds a fresh SimClips, whose files object lasts only for that one write_clip call.
void write_sim_clip(SaveJob job) {
  SimClips platform;
  write_clip(std::move(job), platform);
}

// Wall-clock now as a file time: the time since the Unix epoch added to the epoch's own file time.
Ticks file_time_now() {
  return kUnixEpochInFileTime + std::chrono::duration_cast<Ticks>(
                                    std::chrono::system_clock::now().time_since_epoch());
}

class SimRecordPlatform final : public RecordPlatform {
 public:
  // With the start clock the epoch is taken here from game_clock_, which is declared and so built
  // before epoch_; with the capture clock the epoch is left empty.
  explicit SimRecordPlatform(const Scenario& scenario)
      : scenario_(scenario), window_(scenario),
        epoch_(scenario.clock == ScenarioClock::start ? std::optional(game_clock_.now()) : std::nullopt),
        windows_(window_, game_clock_, epoch_) {}

  SessionClock& clock() override { return clock_; }
  WindowSystem& windows() override { return windows_; }
  Status start_runtime() override {
    silence_ffmpeg();
    return {};
  }
  void lower_priority() override {}
  // Every window opens the same simulated adapter.
  Result<GpuDescription> open_gpu(WindowHandle) override {
    return GpuDescription{std::string(kSimAdapter), 0};
  }
  Status make_capture_device() override { return {}; }
  // The ring's minimised test asks windows_ through this, so the ring platform must not outlive
  // the SimRecordPlatform.
  RingPlatform ring_platform() override {
    return {file_time_now, [this](WindowHandle window) { return windows_.minimised(window); }};
  }

  CaptureRoad prepare_capture(const RecorderOptions& options, WindowHandle,
                              const Recording& recording) override {
    // One stats object feeds both the capture factory and the counters returned beside it, so the
    // counters read what capture records.
    auto stats = std::make_shared<CaptureStats>();
    return {std::make_unique<SimCaptureFactory>(
                SimCaptureSetup{options, scenario_, window_, windows_, game_clock_, epoch_,
                                recording.ring, stats, recording.output}),
            counters_of(stats)};
  }

  Result<SoundTracks> start_sound(const RecorderOptions& options, const Recording& recording) override {
    // Sound starts after the first capture, so the origin is fixed by now.
    return start_recording_sound(options, recording, sim_sound_platform(scenario_, game_clock_, epoch_.origin()));
  }

  void start_command_reader(Sender<Command> commands, SharedOutput output,
                            StopFlag stop_flag) override {
    start_stdin_commands(std::move(commands), std::move(output), std::move(stop_flag));
  }

  SaveLauncher& saves() override { return saves_; }

 private:
  const Scenario& scenario_;
  ScriptedWindow window_;
  SteadyClock game_clock_;
  SteadySessionClock clock_;
  ScenarioEpoch epoch_;
  SimWindows windows_;
  // Declared last, so it is destroyed before the windows, the epoch and the clocks.
  WriterThreads saves_{write_sim_clip};
};

}  // namespace

std::unique_ptr<RecordPlatform> sim_record_platform(const Scenario& scenario) {
  return std::make_unique<SimRecordPlatform>(scenario);
}

}  // namespace orvelle::clips::sim
