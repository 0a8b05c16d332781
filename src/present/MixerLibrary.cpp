/*
 * Hands out a table of SDL_mixer function pointers, or the reason there is none. The browser build
 * points the table at linked-in functions; elsewhere the first call to get loads the shared
 * library and looks each function up by name. Later calls give the same result, success or
 * failure.
 */
#include "present/MixerLibrary.hpp"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace present {

namespace {

#if defined(__EMSCRIPTEN__)
// Filled by position, so the order must match the struct's members: AllocateChannels and
// HaltChannel have the same type, and swapping them would still compile.
const MixerLibrary linked{&Mix_OpenAudioDevice, &Mix_QuerySpec,      &Mix_AllocateChannels,     &Mix_SetPostMix,
                          &Mix_HaltChannel,     &Mix_FreeChunk,      &Mix_CloseAudio,           &Mix_LoadWAV_RW,
                          &Mix_Volume,          &Mix_RegisterEffect, &Mix_UnregisterAllEffects, &Mix_PlayChannelTimed};
#else
constexpr const char* library_file = "libSDL2_mixer-2.0.so.0";  // the runtime package's name for it

template <class Function>
bool find(void* library, const char* name, Function& out, std::string& error) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    if (!out && error.empty()) error = std::string(library_file) + " has no " + name;
    return out != nullptr;
}

// Every function or nothing: a library missing one is not used at all.
bool load(MixerLibrary& m, std::string& error) {
    // RTLD_NOW makes an unresolved symbol fail here rather than at some later call.
    void* library = dlopen(library_file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = std::string("cannot load ") + library_file + " (" + (why ? why : "unknown") + ")";
        return false;
    }
    // The &= below runs each lookup even after a failure, while find keeps only the first missing
    // name in error.
    bool ok = find(library, "Mix_OpenAudioDevice", m.OpenAudioDevice, error);
    ok &= find(library, "Mix_QuerySpec", m.QuerySpec, error);
    ok &= find(library, "Mix_AllocateChannels", m.AllocateChannels, error);
    ok &= find(library, "Mix_SetPostMix", m.SetPostMix, error);
    ok &= find(library, "Mix_HaltChannel", m.HaltChannel, error);
    ok &= find(library, "Mix_FreeChunk", m.FreeChunk, error);
    ok &= find(library, "Mix_CloseAudio", m.CloseAudio, error);
    ok &= find(library, "Mix_LoadWAV_RW", m.LoadWAV_RW, error);
    ok &= find(library, "Mix_Volume", m.Volume, error);
    ok &= find(library, "Mix_RegisterEffect", m.RegisterEffect, error);
    ok &= find(library, "Mix_UnregisterAllEffects", m.UnregisterAllEffects, error);
    ok &= find(library, "Mix_PlayChannelTimed", m.PlayChannelTimed, error);
    if (!ok) dlclose(library);
    return ok;  // kept loaded for the program's life: the mixing thread runs its code
}
#endif

}  // namespace

const MixerLibrary* MixerLibrary::get(std::string& error) {
#if defined(__EMSCRIPTEN__)
    (void)error;
    return &linked;
#else
    // Both must be declared before ok, whose initialiser fills them. A failed load is not tried
    // again.
    static std::string load_error;
    static MixerLibrary loaded{};
    static const bool ok = load(loaded, load_error);  // once, whichever thread asks first
    error = load_error;
    return ok ? &loaded : nullptr;
#endif
}

}  // namespace present
