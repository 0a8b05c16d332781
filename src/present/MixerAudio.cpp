#include "present/MixerAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"

namespace present {

namespace {

constexpr int frequency = 44100;
constexpr int channel_step = 16;  // channels are added in blocks as voices appear

int mixer_volume(float volume, bool muted) {
    return muted ? 0 : static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

MixerAudio::MixerAudio(engine::Log& log) : log_(log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.info(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    if (Mix_OpenAudio(frequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.info(std::string("audio: cannot open the sound device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    channels_ = Mix_AllocateChannels(channel_step);
    open_ = true;
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (c) chunks_[path] = c;
    return c;
}

// The game hears of its sounds by its own clock, as a headless run does: a clip's length is read
// from its file and a voice plays for that long in real time, whatever the device's pace. So a
// window run and its headless replay make the same choices (the music goes on, an effect waits).
bool MixerAudio::probe(engine::AudioClip& clip) {
    if (!silent_.probe(clip)) return false;
    return !open_ || chunk(clip.path) != nullptr;
}

void MixerAudio::play(int voice, const engine::AudioClip& clip, bool loop, float volume, bool muted) {
    silent_.play(voice, clip, loop, volume, muted);
    if (!open_) return;
    if (voice < 0) return;
    if (voice >= channels_) channels_ = Mix_AllocateChannels((voice / channel_step + 1) * channel_step);
    Mix_Chunk* c = chunk(clip.path);
    if (!c) {
        log_.error("audio: " + clip.path + ": cannot be played (" + Mix_GetError() + ")");
        return;
    }
    Mix_Volume(voice, mixer_volume(volume, muted));
    Mix_PlayChannel(voice, c, loop ? -1 : 0);
}

void MixerAudio::stop(int voice) {
    silent_.stop(voice);
    if (!open_) return;
    if (has_channel(voice)) Mix_HaltChannel(voice);
}

void MixerAudio::set_volume(int voice, float volume, bool muted) {
    if (!open_) return silent_.set_volume(voice, volume, muted);
    if (has_channel(voice)) Mix_Volume(voice, mixer_volume(volume, muted));
}

bool MixerAudio::is_playing(int voice) const { return silent_.is_playing(voice); }

void MixerAudio::update(double real_time) { silent_.update(real_time); }

}  // namespace present
