#pragma once
#include <SDL_mixer.h>

#include <string>

namespace present {

// The SDL_mixer functions the game's sound calls, from the library loaded when the sound device
// first opens (after a window's first frame): the start-up does not wait for the loader to map the
// mixer and the many decoders it brings along. The browser build has the mixer linked in.
struct MixerLibrary {
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_SetPostMix) SetPostMix;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_RegisterEffect) RegisterEffect;
    decltype(&Mix_UnregisterAllEffects) UnregisterAllEffects;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;

    // The library, loaded on the first call and kept; nullptr with `error` set when it cannot be.
    static const MixerLibrary* get(std::string& error);
};

}  // namespace present
