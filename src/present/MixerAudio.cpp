#include "present/MixerAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "present/MixerLibrary.hpp"

namespace present {

namespace {

constexpr int frequency = 44100;
constexpr int channel_step = 16;  // channels are added in blocks as voices appear
// Each channel is mixed this far down (-18 dB) and brought back up after the mix: room for eight
// clips at full scale at once before SDL_mixer's 16-bit sum would saturate.
constexpr float headroom = 0.125f;
constexpr float ceiling = 0.891f;  // -1 dBFS: the limiter's output never goes higher

}  // namespace

MixerAudio::MixerAudio(engine::Log& log, Open when) : log_(log), limiter_(frequency, ceiling) {
    if (when == Open::now) open_device();
}

void MixerAudio::open_device() {
    if (tried_) return;
    tried_ = true;
    auto waiting = std::move(waiting_);
    auto probed = std::move(probed_);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.info(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    (void)SDL_HasSSE2();  // SDL's CPU detection is not safe between threads: done before the mixing thread starts
    std::string missing;
    mix_ = MixerLibrary::get(missing);
    if (!mix_) {
        log_.info("audio: " + missing + "; the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (mix_->OpenAudioDevice(frequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        log_.info(std::string("audio: cannot open the sound device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int freq = 0, chans = 0;
    Uint16 format = 0;
    mix_->QuerySpec(&freq, &format, &chans);
    rate_ = freq;
    channels_ = mix_->AllocateChannels(channel_step);
    mix_->SetPostMix(&MixerAudio::after_mix, this);
    open_ = true;
    // Loaded now, so that no later frame waits for a clip the scene already holds.
    for (auto& path : probed)
        if (!chunk(path)) log_.error("audio: " + path + ": cannot be played (" + Mix_GetError() + ")");
    for (auto& [voice, w] : waiting)
        if (silent_.is_playing(voice)) start(voice, w.clip, w.loop, w.level, w.muted);
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    mix_->SetPostMix(nullptr, nullptr);
    mix_->HaltChannel(-1);
    for (auto& [path, c] : chunks_) mix_->FreeChunk(c);
    mix_->CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = mix_->LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (c) chunks_[path] = c;
    return c;
}

std::atomic<float>& MixerAudio::gain_of(int voice) {
    while (static_cast<int>(gains_.size()) <= voice) gains_.emplace_back(0.0f);  // a deque keeps old ones in place
    return gains_[static_cast<std::size_t>(voice)];
}

// On the mixing thread, for one channel's samples before they join the mix.
void MixerAudio::apply_gain(int, void* stream, int bytes, void* gain) {
    const float g = static_cast<std::atomic<float>*>(gain)->load(std::memory_order_relaxed);
    auto* s = static_cast<Sint16*>(stream);
    for (int i = 0, n = bytes / 2; i < n; ++i)
        s[i] = static_cast<Sint16>(std::clamp(std::lround(s[i] * g), -32768L, 32767L));
}

// On the mixing thread, for the whole mix: back up by the headroom, through the limiter.
void MixerAudio::after_mix(void* self, std::uint8_t* stream, int bytes) {
    auto* me = static_cast<MixerAudio*>(self);
    auto* s = reinterpret_cast<Sint16*>(stream);
    const int n = bytes / 2;
    me->mixed_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) me->mixed_[i] = static_cast<float>(s[i]) / (32768.0f * headroom);
    me->limiter_.process(me->mixed_.data(), static_cast<std::size_t>(n / 2));
    for (int i = 0; i < n; ++i) s[i] = static_cast<Sint16>(std::lround(me->mixed_[i] * 32767.0f));
    me->frames_out_.fetch_add(static_cast<std::uint64_t>(n / 2), std::memory_order_relaxed);
}

// The game hears of its sounds by its own clock, as a headless run does: a clip's length is read
// from its file and a voice plays for that long in real time, whatever the device's pace. So a
// window run and its headless replay make the same choices (the music goes on, an effect waits).
bool MixerAudio::probe(engine::AudioClip& clip) {
    if (!silent_.probe(clip)) return false;
    if (!tried_) probed_.push_back(clip.path);
    return !open_ || chunk(clip.path) != nullptr;
}

void MixerAudio::play(int voice, const engine::AudioClip& clip, bool loop, float level, bool muted) {
    silent_.play(voice, clip, loop, level, muted);
    if (!tried_ && voice >= 0) waiting_[voice] = {clip, loop, level, muted};
    if (open_) start(voice, clip, loop, level, muted);
}

void MixerAudio::start(int voice, const engine::AudioClip& clip, bool loop, float level, bool muted) {
    if (voice < 0) return;
    if (voice >= channels_) channels_ = mix_->AllocateChannels((voice / channel_step + 1) * channel_step);
    Mix_Chunk* c = chunk(clip.path);
    if (!c) {
        log_.error("audio: " + clip.path + ": cannot be played (" + Mix_GetError() + ")");
        return;
    }
    std::atomic<float>& gain = gain_of(voice);
    gain.store(muted ? 0.0f : std::max(level, 0.0f) * headroom);
    mix_->Volume(voice, MIX_MAX_VOLUME);
    // A channel loses its effects whenever it stops, so the gain is attached at every start: to the
    // stopped channel, before it plays, so that not one block plays without it.
    mix_->HaltChannel(voice);
    mix_->RegisterEffect(voice, &MixerAudio::apply_gain, nullptr, &gain);
    if (mix_->PlayChannelTimed(voice, c, loop ? -1 : 0, -1) < 0) mix_->UnregisterAllEffects(voice);
}

void MixerAudio::stop(int voice) {
    silent_.stop(voice);
    waiting_.erase(voice);
    if (!open_) return;
    if (has_channel(voice)) mix_->HaltChannel(voice);
}

void MixerAudio::set_volume(int voice, float level, bool muted) {
    if (auto w = waiting_.find(voice); w != waiting_.end()) w->second.level = level, w->second.muted = muted;
    if (!open_) return silent_.set_volume(voice, level, muted);
    if (has_channel(voice)) gain_of(voice).store(muted ? 0.0f : std::max(level, 0.0f) * headroom);
}

bool MixerAudio::is_playing(int voice) const { return silent_.is_playing(voice); }

void MixerAudio::update(double real_time) { silent_.update(real_time); }

std::optional<double> MixerAudio::heard_at() const {
    // A sound started before the device opens is started on it when it opens: at its first sample.
    if (!tried_) return 0.0;
    if (!open_ || rate_ <= 0) return std::nullopt;
    return static_cast<double>(frames_out_.load(std::memory_order_relaxed)) / rate_;
}

}  // namespace present
