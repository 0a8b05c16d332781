// Sound through SDL_mixer on SDL's dummy sound device, and the silent fallback without a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include <SDL_mixer.h>

#include "engine/log.hpp"
#include "present/MixerAudio.hpp"
#include "present_test_util.hpp"

namespace {

// A mono 16-bit PCM WAV of silence.
std::string wav(double seconds, int rate = 22050) {
    // The cast drops any part sample: 2.0 s at 22050 Hz gives 44100 samples, and at two bytes each
    // 88200 bytes of data.
    auto samples = static_cast<uint32_t>(seconds * rate);
    uint32_t data = samples * 2;
    std::string out = "RIFF";
    auto put32 = [&](uint32_t v) {
        // RIFF numbers are little-endian, so the lowest byte goes out first whatever the byte
        // order of the machine.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    auto put16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, then the samples.
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
    // In order: PCM, one channel, samples per second, bytes per second, bytes per sample frame,
    // bits per sample. The two-byte sample here must agree with the size computed above.
    put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
    out += "data";
    put32(data);
    out.append(data, '\0');
    return out;
}

class MixerAudioTest : public ::testing::Test {
protected:
    MixerAudioTest() : assets_("audio") {
        assets_.file("long.wav", wav(2.0));
        assets_.file("short.wav", wav(0.2));
        assets_.file("junk.wav", "not a sound");
        log_.capture(true);
    }
    // The environment belongs to the whole process, so the driver chosen by one test must not
    // reach the next.
    ~MixerAudioTest() override { ::unsetenv("SDL_AUDIODRIVER"); }
    engine::AudioClip clip(const std::string& file) { return {file, assets_.path(file), 0}; }

    present_test::TempAssets assets_;
    engine::Log log_;
};

TEST_F(MixerAudioTest, PlaysLoopsAndStopsVoicesOnADevice) {
    // SDL reads the driver's name when its audio starts, so this must come before the MixerAudio
    // is made; the 1 replaces a value already set.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    present::MixerAudio audio(log_);
    ASSERT_TRUE(audio.device_open());
    auto c = clip("long.wav"), junk = clip("junk.wav");
    ASSERT_TRUE(audio.probe(c));
    EXPECT_NEAR(c.length, 2.0, 0.01);
    EXPECT_FALSE(audio.probe(junk));
    EXPECT_FALSE(audio.is_playing(0)) << "a voice that never played";
    audio.play(0, c, false, 0.5f, false);
    audio.play(40, c, true, 1.0f, true);  // beyond the first block of channels; muted still plays
    EXPECT_TRUE(audio.is_playing(0));
    EXPECT_TRUE(audio.is_playing(40));
    audio.set_volume(40, 0.3f, false);
    audio.stop(0);
    EXPECT_FALSE(audio.is_playing(0));
    EXPECT_TRUE(audio.is_playing(40));
    audio.stop(99);  // never used: harmless
}

TEST_F(MixerAudioTest, WithoutADeviceItKeepsTimeSilently) {
    SDL_setenv("SDL_AUDIODRIVER", "no_such_device", 1);
    present::MixerAudio audio(log_);
    EXPECT_FALSE(audio.device_open());
    EXPECT_TRUE(log_.contains("runs silent"));
    auto c = clip("long.wav");
    ASSERT_TRUE(audio.probe(c));
    EXPECT_NEAR(c.length, 2.0, 0.01);
    // The clock is set to 10 s before the play, so the two-second clip ends at 12: still playing
    // at 11.0, over at 12.5.
    audio.update(10.0);
    audio.play(3, c, false, 1, false);
    audio.update(11.0);
    EXPECT_TRUE(audio.is_playing(3));
    audio.update(12.5);
    EXPECT_FALSE(audio.is_playing(3)) << "the clip's two seconds are over";
}

// A window opens the device behind its first frame: what the game played until then is still
// heard, from the moment the device opens, and what ended or was stopped is not.
TEST_F(MixerAudioTest, ADeviceOpenedLaterStartsWhatIsStillSounding) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    present::MixerAudio audio(log_, present::MixerAudio::Open::later);
    EXPECT_FALSE(audio.device_open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nothing is opened before it is asked for";
    auto music = clip("long.wav"), tap = clip("short.wav");
    ASSERT_TRUE(audio.probe(music));
    ASSERT_TRUE(audio.probe(tap));
    // Everything below starts at time 0. At 0.5 s the 0.2 s tap is over, while the 2 s clip has
    // 1.5 s left.
    audio.update(0);
    audio.play(0, music, true, 1.0f, false);   // looping music
    audio.play(1, music, false, 1.0f, false);  // a long effect, still sounding at the open
    audio.play(2, music, false, 1.0f, false);  // stopped before the open
    audio.stop(2);
    audio.play(3, tap, false, 1.0f, false);  // over before the open
    audio.set_volume(0, 0.3f, true);
    audio.update(0.5);
    EXPECT_EQ(audio.heard_at(), 0.0) << "what plays now is heard from the device's first sample";
    audio.open_device();
    ASSERT_TRUE(audio.device_open());
    // SDL_mixer itself is asked here, since is_playing could answer from kept time alone; voice
    // numbers serve as channel numbers.
    EXPECT_TRUE(Mix_Playing(0)) << "the music";
    EXPECT_TRUE(Mix_Playing(1)) << "the effect still sounding";
    EXPECT_FALSE(Mix_Playing(2)) << "a stopped voice";
    EXPECT_FALSE(Mix_Playing(3)) << "an effect that ended";
    EXPECT_TRUE(audio.is_playing(0) && audio.is_playing(1) && !audio.is_playing(2) && !audio.is_playing(3));
    // Voice 1 would still have time left, so a second open that started the sounding voices again
    // would show on its channel.
    audio.stop(1);
    audio.open_device();  // once only: nothing restarts
    EXPECT_FALSE(Mix_Playing(1));
    EXPECT_TRUE(Mix_Playing(0));
}

TEST_F(MixerAudioTest, ADeviceThatCannotOpenLaterLeavesTheGameSilent) {
    SDL_setenv("SDL_AUDIODRIVER", "no_such_device", 1);
    present::MixerAudio audio(log_, present::MixerAudio::Open::later);
    auto c = clip("long.wav");
    ASSERT_TRUE(audio.probe(c));
    audio.update(0);
    audio.play(0, c, false, 1, false);
    EXPECT_FALSE(log_.contains("runs silent")) << "not tried yet";
    audio.open_device();
    EXPECT_FALSE(audio.device_open());
    EXPECT_TRUE(log_.contains("runs silent"));
    EXPECT_FALSE(audio.heard_at().has_value()) << "no device: nothing is heard anywhere";
    // Played at time 0 and two seconds long, the clip must outlast 1.0 and be over by 2.5, though
    // the device failed in between.
    audio.update(1.0);
    EXPECT_TRUE(audio.is_playing(0)) << "time is kept as without a device";
    audio.update(2.5);
    EXPECT_FALSE(audio.is_playing(0));
}

}  // namespace
