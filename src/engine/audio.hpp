#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"

namespace engine {

// A loaded sound: its name (the file name without extension), file and length.
struct AudioClip {
    std::string name;
    std::string path;
    double length = 0;  // seconds
};

// Plays clips for audio sources. The SDL_mixer one lives in the presentation; the silent one
// keeps time only, so `is_playing` is true for a clip's length headless too.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Reads a clip's header; false when the file is not a sound it can play.
    virtual bool probe(AudioClip& clip) = 0;
    // `level` is the source's volume times its mix gain: 1 plays the clip as it is, more is louder.
    virtual void play(int voice, const AudioClip& clip, bool loop, float level, bool muted) = 0;
    virtual void stop(int voice) = 0;
    virtual void set_volume(int voice, float level, bool muted) = 0;
    virtual bool is_playing(int voice) const = 0;
    // Called every frame with the real time.
    virtual void update(double real_time) { (void)real_time; }
    // Seconds of sound the device has been given so far: where a sound started now begins in the
    // output. Nothing without a device.
    virtual std::optional<double> heard_at() const { return std::nullopt; }
    int new_voice() { return next_voice_++; }

private:
    int next_voice_ = 0;
};

class SilentAudio : public AudioBackend {
public:
    bool probe(AudioClip& clip) override;
    void play(int voice, const AudioClip& clip, bool loop, float volume, bool muted) override;
    void stop(int voice) override;
    void set_volume(int, float, bool) override {}
    bool is_playing(int voice) const override;
    void update(double real_time) override { now_ = real_time; }

private:
    struct Voice {
        double ends = 0;
        bool loop = false;
        bool on = false;
    };
    Voice& voice(int v);
    std::vector<Voice> voices_;
    double now_ = 0;
};

// A source of sound on an object: one clip at a time, with loop, mute and volume.
class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool play_on_create = false;
    std::string role;  // names the source in the events of a run ("main", "house", ...)
    // How loud the source sits in the mix, on top of the volume the game sets: the mixing desk's
    // fader, part of the scene's sound design (1 = as the clip is, 2 = 6 dB louder).
    float gain = 1;

    void on_create() override;
    ~AudioSource() override;

    void play();
    void stop();
    bool is_playing() const;
    bool muted() const { return muted_; }
    void set_muted(bool m);
    float volume() const { return volume_; }
    void set_volume(float v);

private:
    int voice_ = -1;
    bool muted_ = false;
    float volume_ = 1;
    int ensure_voice();
};

}  // namespace engine
