#pragma once
#include <map>
#include <string>

#include "engine/audio.hpp"

struct Mix_Chunk;

namespace engine {
class Log;
}

namespace present {

// Sound through SDL_mixer: 44.1 kHz stereo, one mixer channel per voice, clips loaded once by path.
// Without a sound device it logs one line and keeps time like the silent backend, so that the
// game's "is playing" answers stay the same.
class MixerAudio : public engine::AudioBackend {
public:
    explicit MixerAudio(engine::Log& log);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Whether a sound device plays the clips.
    bool device_open() const { return open_; }

    bool probe(engine::AudioClip& clip) override;
    void play(int voice, const engine::AudioClip& clip, bool loop, float volume, bool muted) override;
    void stop(int voice) override;
    void set_volume(int voice, float volume, bool muted) override;
    bool is_playing(int voice) const override;
    void update(double real_time) override;

private:
    Mix_Chunk* chunk(const std::string& path);
    bool has_channel(int voice) const { return voice >= 0 && voice < channels_; }

    engine::Log& log_;
    bool open_ = false;
    int channels_ = 0;
    engine::SilentAudio silent_;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace present
