#pragma once
#include <map>
#include <memory>
#include <string>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine

class MainController;

// Plays every sound of the game through seven sources with fixed roles. The effect clips come from
// the resource folders "Audio/MainEffect", "Audio/House", "Audio/Wolf" and "Audio/Interface", each
// named after its sound value. A source plays one clip at a time; asking for the clip it is playing does not
// restart it.
class EffectMusicMgr : public GameFramework {
public:
    using Clip = std::shared_ptr<const engine::AudioClip>;

    std::map<MainMusic, Clip> MainEffect;
    std::map<HouseMusic, Clip> HouseEffect;
    std::map<WolfMusic, Clip> WolfEffect;
    std::map<InterfaceMusic, Clip> InterfaceEffect;
    MainController* mainCtr = nullptr;
    engine::AudioSource* mainSource = nullptr;
    engine::AudioSource* houseSource = nullptr;
    engine::AudioSource* wolfSource = nullptr;
    engine::AudioSource* backgroundSource = nullptr;
    engine::AudioSource* loadingSource = nullptr;
    engine::AudioSource* playerSource = nullptr;     // the step sound, driven by the player avatar
    engine::AudioSource* interfaceSource = nullptr;  // child 5: taps and the roulette

    // Takes the sources and loads the clips. A clip that is missing is an error line, not a stop:
    // the sound it stands for stays silent.
    void Initialize();
    void PlayMusic(MainMusic type, bool loop);
    void PlayMusic(HouseMusic type, bool loop);
    void PlayMusic(WolfMusic type, bool loop);
    // Restarts a tap or tick that still rings: each press and each peg is heard.
    void PlayMusic(InterfaceMusic type);
    void StopWolfMusic();
    void PlayLoadingMusic(bool t);
    void SetBackgroundMusicScale(float scale);
    void SetEffect(bool t);
    void SetBackground(bool t);

private:
    template <class E>
    void LoadFolder(const std::string& folder, std::map<E, Clip>& into);
    bool EffectsOn() const;
    static bool Plays(const engine::AudioSource* source, const Clip& clip);
    static void Put(engine::AudioSource* source, const Clip& clip, bool loop);
};
