// Sound through SDL_mixer on SDL's dummy sound device, and the silent fallback without a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/log.hpp"
#include "present/MixerAudio.hpp"
#include "present_test_util.hpp"

namespace {

// A mono 16-bit PCM WAV of silence.
std::string wav(double seconds, int rate = 22050) {
    auto samples = static_cast<uint32_t>(seconds * rate);
    uint32_t data = samples * 2;
    std::string out = "RIFF";
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255)); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255)); };
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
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
        assets_.file("junk.wav", "not a sound");
        log_.capture(true);
    }
    ~MixerAudioTest() override { ::unsetenv("SDL_AUDIODRIVER"); }
    engine::AudioClip clip(const std::string& file) { return {file, assets_.path(file), 0}; }

    present_test::TempAssets assets_;
    engine::Log log_;
};

TEST_F(MixerAudioTest, PlaysLoopsAndStopsVoicesOnADevice) {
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
    audio.update(10.0);
    audio.play(3, c, false, 1, false);
    audio.update(11.0);
    EXPECT_TRUE(audio.is_playing(3));
    audio.update(12.5);
    EXPECT_FALSE(audio.is_playing(3)) << "the clip's two seconds are over";
}

}  // namespace
