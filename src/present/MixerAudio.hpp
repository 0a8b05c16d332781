#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "present/Limiter.hpp"

struct Mix_Chunk;

namespace engine {
class Log;
}

namespace present {

struct MixerLibrary;

// Sound through SDL_mixer: 44.1 kHz stereo, one mixer channel per voice, clips loaded once by path.
// Each channel plays at its level (volume times mix gain, above 1 too) and 18 dB down, so that
// SDL_mixer's 16-bit sum of everything that plays at once keeps clear of full scale; after the mix
// the 18 dB come back through a limiter that holds the output under -1 dBFS. Nothing clips,
// whatever plays together. Without a sound device it logs one line and keeps time like the silent
// backend, so that the game's "is playing" answers stay the same.
//
// Opening a device can take a tenth of a second or more (a sound server started on demand, a
// device that is slow to answer), so a window opens it after its first frame is on screen
// (`Open::later`, then `open_device()`). Until then it keeps time silently and remembers what plays:
// the clips it was asked about are loaded when the device opens, and the voices still sounding
// then start on it, at the output's first sample (where `heard_at` places them).
class MixerAudio : public engine::AudioBackend {
public:
    enum class Open { now, later };
    explicit MixerAudio(engine::Log& log, Open when = Open::now);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Whether a sound device plays the clips.
    bool device_open() const { return open_; }
    // Opens the device (once; later calls do nothing) and starts on it what is still sounding.
    void open_device();

    bool probe(engine::AudioClip& clip) override;
    void play(int voice, const engine::AudioClip& clip, bool loop, float level, bool muted) override;
    void stop(int voice) override;
    void set_volume(int voice, float level, bool muted) override;
    bool is_playing(int voice) const override;
    void update(double real_time) override;
    std::optional<double> heard_at() const override;

    // The limiter's lowest gain so far (1: it never had to act).
    float deepest_limit() const { return limiter_.deepest_gain(); }

private:
    // What a voice was last told to play before the device opened.
    struct Waiting {
        engine::AudioClip clip;
        bool loop = false;
        float level = 0;
        bool muted = false;
    };
    void start(int voice, const engine::AudioClip& clip, bool loop, float level, bool muted);
    Mix_Chunk* chunk(const std::string& path);
    bool has_channel(int voice) const { return voice >= 0 && voice < channels_; }
    std::atomic<float>& gain_of(int voice);
    static void apply_gain(int channel, void* stream, int bytes, void* gain);
    static void after_mix(void* self, std::uint8_t* stream, int bytes);

    engine::Log& log_;
    bool tried_ = false;  // the device was asked for, whether it opened or not
    bool open_ = false;
    const MixerLibrary* mix_ = nullptr;  // loaded when the device first opens
    int channels_ = 0;
    int rate_ = 0;
    std::deque<std::atomic<float>> gains_;  // per channel, read by the mixing thread
    Limiter limiter_;
    std::vector<float> mixed_;  // the mixing thread's buffer for the limiter
    std::atomic<std::uint64_t> frames_out_{0};
    engine::SilentAudio silent_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<std::string> probed_;  // clips asked about before the device opened
    std::map<int, Waiting> waiting_;   // voices played before the device opened
};

}  // namespace present
