// The "audio" thread on a fake platform: its one reply, the blocks it cuts
// from the loopback's packets, the game track taken before the microphone is
// mixed in, its two ways of ending, and the microphone list.
#include "audio/audio_thread.h"
#include "audio/fake_sound.h"
#include "audio/mic_list.h"
#include "support/captured_lines.h"
#include "support/deadline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvelle::clips {
namespace {

using namespace std::chrono_literals;
using fake::AacScript;
using fake::Bytes;
using fake::DeviceScript;
using fake::endpoint;
using fake::EndpointScript;
using fake::ScriptedPacket;
using fake::wave_format;

// A packet of `frames` stereo float frames, every sample `value`.
ScriptedPacket stereo(std::uint32_t frames, float value, Ticks position, bool silent = false) {
  // Interleaved stereo, so each frame holds two float values.
  std::vector<float> samples(2 * frames, value);
  // Four bytes per 32-bit float sample.
  Bytes b(samples.size() * 4);
  std::memcpy(b.data(), samples.data(), b.size());
  return {std::move(b), frames, silent, position};
}

// Each test builds its own rig, so scripts, encoders and the ring never carry over between cases.
// The playback device's format is tag 3 (IEEE float) in the WAVE format, two channels, 48 kHz, 32
// bits.
struct Rig {
  Rig() {
    devices.render = endpoint("speakers", wave_format(3, 2, 48000, 32));
  }
  // The audio thread runs on the calling thread and returns only when it ends. Its reply is
  // therefore already in the channel when receive is called. A closed channel with no value
  // becomes a "no reply" error.
  Result<AudioTracks> run(bool game_sound, bool with_mic) {
    Deadline deadline(60s, "audio thread");
    auto [sender, receiver] = make_channel<AudioStartReply>();
    AudioSettings a{stop, ring, std::nullopt, game_sound, std::make_shared<OutputSettings>()};
    // The microphone is configured only when asked for. Without it, the tests below expect no game
    // track.
    if (with_mic) a.mic = MicSettings{std::nullopt, volume, status};
    fake::FakePlatform platform(devices, encoders, stop);
    run_audio_thread(std::move(sender), std::move(a), platform);
    std::optional<AudioStartReply> reply;
    if (receiver.receive(reply) != RecvStatus::value) return error(fail("no reply"));
    return *reply;
  }
  std::shared_ptr<fake::StreamLog> loopback() { return devices.render->stream; }

  DeviceScript devices;
  AacScript mix, game;
  // Offered in this order: the first serves track 0 (the mix), the second track 1 (game sound
  // alone).
  std::vector<AacScript*> encoders{&mix, &game};
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Ring> ring = fake::sound_ring();
  SharedMicVolume volume = std::make_shared<std::atomic<std::uint32_t>>(100);
  SharedMicStatus status = std::make_shared<MicStatus>();
};

// Each 480-frame packet holds 960 values. Two packets (1,920) fall short of 2,048 and three
// (2,880) reach it, so eight packets give two blocks and a 960-frame remainder. A block of 1,440
// frames at 48 kHz lasts 300,000 ticks. The second block starts at the fourth packet: 100 + 3 ×
// 10,000 = 30,100.
TEST(AudioThread, BlocksAreAtLeast2048ValuesAtTheirFirstPacketsTime) {
  Rig rig;
  // 480-frame packets: three make a block of 1,440 frames; the last two
  // packets are a partial block, never encoded.
  for (int i = 0; i < 8; ++i) rig.loopback()->packets.push_back(stereo(480, 0.5f, Ticks{100 + 10'000 * i}));
  auto reply = rig.run(true, false);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->mix);
  EXPECT_FALSE(reply->game);
  ASSERT_EQ(rig.mix.inputs.size(), 2u);
  EXPECT_EQ(rig.mix.inputs[0], (std::pair{Ticks{100}, Ticks{300'000}}));
  EXPECT_EQ(rig.mix.inputs[1], (std::pair{Ticks{30'100}, Ticks{300'000}}));
  // 0.5 × 32767 = 16383.5, truncated to 16383.
  EXPECT_EQ(rig.mix.blocks[0], std::vector<std::int16_t>(2880, 16383));
  // Every frame is released, including those of the unencoded remainder.
  EXPECT_EQ(rig.loopback()->released, 8u * 480);
  EXPECT_TRUE(rig.loopback()->stopped);  // the stop path stops both streams
  EXPECT_TRUE(rig.devices.silence->stopped);
  EXPECT_EQ(fake::ring_sound(*rig.ring).size(), 2u);
}

// 1,024 stereo loopback frames and 2,048 mono microphone samples each make one block of 2,048
// values.
TEST(AudioThread, TheGameTrackIsTakenBeforeTheMicrophoneAndMicAloneHasNoGameSound) {
  for (bool game_sound : {true, false}) {
    Rig rig;
    rig.devices.mics = {endpoint("m", wave_format(3, 1, 48000, 32))};
    rig.devices.default_mic = "m";
    std::vector<float> tone(2048, 0.25f);
    Bytes mic(tone.size() * 4);
    std::memcpy(mic.data(), tone.data(), mic.size());
    rig.devices.mics[0].stream->packets = {{mic, 2048}};
    // The microphone is pumped before the loopback is drained.
    rig.loopback()->packets = {stereo(1024, 0.5f, Ticks{7})};
    auto reply = rig.run(game_sound, true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->game != nullptr, game_sound);
    ASSERT_EQ(rig.mix.blocks.size(), 1u);
    const std::int16_t game = game_sound ? 16383 : 0;
    // The expected value is the sum of the two sources' separately converted values, 16383 + 8191
    // = 24574, not 0.75 × 32767 truncated (24575). Without game sound, the mix holds the
    // microphone alone.
    EXPECT_EQ(rig.mix.blocks[0], std::vector<std::int16_t>(2048, std::int16_t(game + 8191)));
    if (game_sound) {
      ASSERT_EQ(rig.game.blocks.size(), 1u);
      EXPECT_EQ(rig.game.blocks[0], std::vector<std::int16_t>(2048, 16383));
      EXPECT_EQ(rig.game.inputs[0].first, Ticks{7});
    }
    EXPECT_EQ(rig.status->text(), "on");
    EXPECT_TRUE(rig.devices.mics[0].stream->stopped);  // the mixer closes it
  }
}

// The silent flag wins over the packet's 0.5 payload.
TEST(AudioThread, SilentPacketsAddZeros) {
  Rig rig;
  rig.loopback()->packets = {stereo(1024, 0.5f, Ticks{7}, true)};
  ASSERT_TRUE(rig.run(true, false));
  ASSERT_EQ(rig.mix.blocks.size(), 1u);
  EXPECT_EQ(rig.mix.blocks[0], std::vector<std::int16_t>(2048, 0));
}

TEST(AudioThread, StartUpFailuresAreTheReply) {
  // An empty system message leaves only the error's own text and code. The lookup is reset at the
  // end so later tests see the default.
  set_message_lookup([](std::uint32_t) { return std::string(); });
  const struct {
    Bytes format;
    bool render = true;
    std::string text;
  } cases[] = {
      {wave_format(3, 2, 96000, 32), true, "AAC wants 44.1 or 48 kHz (0x88890008)"},
      {wave_format(0xFFFE, 2, 48000, 24, 1), true, "mix format (0x88890008)"},
      {{}, false, "no playback device (0x80070490)"},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.render) rig.devices.render->mix_format = c.format;
    else rig.devices.render.reset();
    auto reply = rig.run(true, true);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), c.text);
  }
  // The game track's encoder is looked for only beside a microphone.
  Rig one;
  one.encoders = {&one.mix};
  EXPECT_TRUE(one.run(true, false));
  Rig scarce;
  scarce.encoders = {&scarce.mix};
  auto reply = scarce.run(true, true);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text(), "no AAC encoder (0xC00D36D5)");
  set_message_lookup({});
}

// The failure is scripted for the size query after the first packet. The reply has already been
// sent, so run succeeds, and the block cut before the failure is still encoded.
TEST(AudioThread, AFailureAfterTheReplyStopsTheSoundWithOneLogLine) {
  CapturedLines lines;
  Rig rig;
  rig.loopback()->packets = {stereo(1024, 0.5f, Ticks{7})};
  rig.loopback()->fail_next_size = fail("device gone", 0x88890004u);
  ASSERT_TRUE(rig.run(true, false));
  EXPECT_EQ(lines.err(), "sound stopped: device gone (0x88890004)\n");
  EXPECT_FALSE(rig.loopback()->stopped);  // the failure path does not stop the clients
  EXPECT_EQ(rig.mix.blocks.size(), 1u);
}

TEST(AudioThread, StartAudioWaitsForTheReplyOfItsThread) {
  // The stop flag is set before the start, so the thread sends its reply and ends at once.
  static Rig rig;  // the detached thread may outlive the test
  rig.stop->store(true);  // ends straight after its reply
  AudioSettings a{rig.stop, rig.ring, std::nullopt, true, std::make_shared<OutputSettings>()};
  auto started = start_audio(std::move(a), std::make_unique<fake::FakePlatform>(rig.devices,
                                                                                std::vector<AacScript*>{&rig.mix},
                                                                                rig.stop));
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->mix);
}

// Devices are printed in enumeration order, not sorted, and the default is given by id.
TEST(MicList, PrintsTheDevicesInOrderWithTheDefaultsId) {
  DeviceScript s;
  s.mics = {endpoint("b"), endpoint("a")};
  s.default_mic = "a";
  CapturedLines lines;
  EXPECT_EQ(list_microphones([&] { return Result<std::unique_ptr<SoundDevices>>(std::make_unique<fake::FakeDevices>(s)); }), 0);
  EXPECT_EQ(lines.out(), R"({"default":"a","mics":[{"id":"b","name":"b name"},{"id":"a","name":"a name"}]})"
                         "\n");

  lines.clear();
  DeviceScript none;
  EXPECT_EQ(list_microphones([&] { return Result<std::unique_ptr<SoundDevices>>(std::make_unique<fake::FakeDevices>(none)); }), 0);
  EXPECT_EQ(lines.out(), "{\"default\":null,\"mics\":[]}\n");

  lines.clear();
  set_message_lookup([](std::uint32_t) { return std::string(); });
  // A failed enumeration prints the code as the JSON error, returns 1 and writes nothing to
  // standard error.
  EXPECT_EQ(list_microphones([] { return Result<std::unique_ptr<SoundDevices>>(error(fail("", 0x80040154u))); }), 1);
  EXPECT_EQ(lines.out(), "{\"error\":\"0x80040154\"}\n");
  EXPECT_EQ(lines.err(), "");
  set_message_lookup({});
}

// A microphone whose name reads as nothing is listed under its id.
TEST(MicList, ANameThatCannotBeReadIsTheId) {
  struct Unnamed final : fake::FakeDevices {
    using FakeDevices::FakeDevices;
    Result<std::vector<ListedMicrophone>> active_microphones() override {
      return std::vector<ListedMicrophone>{{"x", std::nullopt}};
    }
  };
  DeviceScript s;
  Unnamed devices(s);
  auto line = microphone_list_line(devices);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"({"default":null,"mics":[{"id":"x","name":"x"}]})");
}

}  // namespace
}  // namespace orvelle::clips
