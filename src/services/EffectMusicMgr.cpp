/*
 * Plays the game's sounds through one audio source per group, with the clips found by enum value.
 * Initialize comes first: it collects the sources from this object's children and the controller's
 * object, then fills the clip maps. After that a PlayMusic overload checks the effects switch,
 * looks up its clip and hands it to Put, which replaces what the source was playing. The mute and
 * volume setters act on the sources directly.
 */
#include "services/EffectMusicMgr.hpp"

#include "engine/audio.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"

namespace {

engine::AudioSource* SourceOf(engine::SceneObject* obj) {
    return obj ? obj->get_component<engine::AudioSource>() : nullptr;
}

// A sound without a clip gives null, which the callers take as silence. find() is used because
// operator[] would insert an empty entry and cannot be called on a const map.
template <class Map, class Key>
EffectMusicMgr::Clip ClipOf(const Map& clips, Key key) {
    auto it = clips.find(key);
    return it == clips.end() ? nullptr : it->second;
}

}  // namespace

void EffectMusicMgr::Initialize() {
    engine::SceneObject& self = object();
    backgroundSource = mainCtr ? SourceOf(&mainCtr->object()) : nullptr;
    // The children are told apart by position alone, so reordering them in the scene swaps the
    // groups, with no error as long as each still has a source.
    mainSource = SourceOf(self.child(0));
    houseSource = SourceOf(self.child(1));
    wolfSource = SourceOf(self.child(2));
    playerSource = SourceOf(self.child(3));
    loadingSource = SourceOf(self.child(4));
    interfaceSource = SourceOf(self.child(5));
    // A missing source is only logged: the methods below test for null before they use one, so
    // just that group stays silent.
    if (!backgroundSource || !mainSource || !houseSource || !wolfSource || !playerSource || !loadingSource ||
        !interfaceSource)
        world().log().error("EffectMusicMgr: " + self.name() +
                            " needs audio sources on its children 0 to 5 and on the MainController's object");
    LoadFolder("Audio/MainEffect", MainEffect);
    LoadFolder("Audio/House", HouseEffect);
    LoadFolder("Audio/Wolf", WolfEffect);
    LoadFolder("Audio/Interface", InterfaceEffect);
}

// Every clip of the folder is keyed by its name; names that are no sound value, doubles and sounds
// without a clip are reported once here.
template <class E>
void EffectMusicMgr::LoadFolder(const std::string& folder, std::map<E, Clip>& into) {
    engine::World& w = world();
    for (const auto& clip : w.resources().load_clips(folder, w.audio())) {
        std::optional<E> value = ParseEnum<E>(clip->name);
        if (!value) {
            w.log().error(clip->path + ": \"" + clip->name + "\" is no sound name of " + folder + "; ignored");
        } else if (!into.emplace(*value, clip).second) {
            w.log().error(clip->path + ": a second clip for \"" + clip->name + "\"; the first one is kept");
        }
    }
    std::string missing;
    for (const auto& [value, name] : EnumNames<E>::values) {
        if constexpr (std::is_same_v<E, WolfMusic>)
            if (value == WolfMusic::NONE) continue;  // NONE stops the source: no clip
        if (!into.count(value)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (!missing.empty())
        w.log().error(folder + ": no clip for " + missing + " (expected resources/" + folder +
                      "/<name>.wav); those sounds stay silent");
}

bool EffectMusicMgr::EffectsOn() const { return mainCtr && mainCtr->isEffectOn; }

// Both the clip and the playing state must match, so a sound that has run out can be started
// again. A null source counts as not playing.
bool EffectMusicMgr::Plays(const engine::AudioSource* source, const Clip& clip) {
    return source && source->clip == clip && source->is_playing();
}

// The source is not tested here; callers must have ruled out null.
void EffectMusicMgr::Put(engine::AudioSource* source, const Clip& clip, bool loop) {
    source->clip = clip;
    source->loop = loop;
    source->play();
}

void EffectMusicMgr::PlayMusic(MainMusic type, bool loop) {
    if (!EffectsOn()) return;
    Clip clip = ClipOf(MainEffect, type);
    // This test stands before the stops below, so asking for gameOver again while it plays changes
    // nothing, and a missing clip leaves the other sounds as they are.
    if (!clip || !mainSource || Plays(mainSource, clip)) return;
    if (type == MainMusic::gameClear || type == MainMusic::gameOver) {
        if (wolfSource) wolfSource->stop();
        if (houseSource) houseSource->stop();
        if (playerSource) playerSource->set_muted(true);
    }
    world().log().info(std::string(EnumName(type)) + "음악");
    Put(mainSource, clip, loop);
}

void EffectMusicMgr::PlayMusic(HouseMusic type, bool loop) {
    if (!EffectsOn()) return;
    Clip clip = ClipOf(HouseEffect, type);
    if (!clip || !houseSource || Plays(houseSource, clip)) return;
    // A house never cries over the sound of a wolf hunting the player.
    if (Plays(wolfSource, ClipOf(WolfEffect, WolfMusic::wolf_trackPlayer))) return;
    Put(houseSource, clip, loop);
}

void EffectMusicMgr::PlayMusic(WolfMusic type, bool loop) {
    if (!EffectsOn() || !wolfSource) return;
    // NONE has no clip, so it is handled before the lookup. It is reached only with the effects
    // on; StopWolfMusic stops the source whatever the switch says.
    if (type == WolfMusic::NONE) {
        wolfSource->stop();
        return;
    }
    Clip clip = ClipOf(WolfEffect, type);
    if (!clip || Plays(wolfSource, clip)) return;
    Put(wolfSource, clip, loop);
}

void EffectMusicMgr::PlayMusic(InterfaceMusic type) {
    if (!EffectsOn() || !interfaceSource) return;
    // There is no test for a sound already playing, so quick taps each start it afresh.
    if (Clip clip = ClipOf(InterfaceEffect, type)) Put(interfaceSource, clip, false);
}

void EffectMusicMgr::StopWolfMusic() {
    if (wolfSource) wolfSource->stop();
}

// This follows the background music switch, not the effects one, and only changes the mute: it
// starts no clip, and with isBGMOn false it leaves the source as it is.
void EffectMusicMgr::PlayLoadingMusic(bool t) {
    if (mainCtr && mainCtr->isBGMOn && loadingSource) loadingSource->set_muted(!t);
}

void EffectMusicMgr::SetBackgroundMusicScale(float scale) {
    if (backgroundSource) backgroundSource->set_volume(scale);
}

// Only the mute changes here. isEffectOn, which gates new sounds in PlayMusic, is not touched, so
// a caller switching the effects has to keep the two in step.
void EffectMusicMgr::SetEffect(bool t) {
    for (engine::AudioSource* s : {mainSource, houseSource, wolfSource, interfaceSource})
        if (s) s->set_muted(!t);
}

void EffectMusicMgr::SetBackground(bool t) {
    if (backgroundSource) backgroundSource->set_muted(!t);
}
