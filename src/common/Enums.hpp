#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <utility>

// The game's shared enumerations. Several of their value names are also asset names: the sound
// enumerations name their clips and `Scene` names the scenes, so each enumeration carries its table
// of value names.

// The kind of a pooled object.
enum class BuildItem { House = 0, Tower = 1, Trap = 2, Ghost = 3, Poo = 4 };

// The action of the action button.
enum class ActionEnum { Trap = 0, Tower = 1, Break = 2, House = 3, None = 4 };

// What a removal or a touch concerns.
enum class TouchedObject { none = 0, House = 1, Tower = 2, Tree = 3, Trap = 4, Ghost = 5, Poo = 6, Roulette = 7 };

// The scenes the front end switches between; the value names are the scene names.
enum class Scene { Title = 0, InGame = 1, None = 2 };

// The bonus of a rewarded advert.
enum class AdMode { StartMoneyAD = 0, AddPlayTimeAD = 1, ReviveAD = 2, RulletAD = 3, RewardDoubleAD = 4 };

// The messages of the HUD.
enum class AlarmType {
    killWolf = 0,
    RevivieWolf = 1,
    TrackWolf = 2,
    cutWolfTree = 3,
    discount_tower = 4,
    discount_house = 5,
    increase_speed = 6,
    gain_cash = 7,
    add_playtime = 8,
    cannotmakeHouse = 9,
    donothave_money = 10,
    house_die = 11,
    house_cry = 12,
    wolf_kill_house = 13,
};

// Sounds of the main effect source ("Audio/MainEffect/<name>.wav").
enum class MainMusic {
    gameClear = 0,
    gameOver = 1,
    ad_money = 2,
    ad_revive = 3,
    ad_addtime = 4,
    action_cutTree = 5,
    action_trap = 6,
    action_tower = 7,
    action_house = 8,
    loadingMusic = 9,
    houseTax = 10,
    door_enter = 11,
    key_bought = 12,
    stage_start = 13,
};

// Cries of the houses by level ("Audio/House/<name>.wav").
enum class HouseMusic { lv1 = 1, lv2 = 2, lv3 = 3, lv4 = 4 };

// Sounds of the wolf source ("Audio/Wolf/<name>.wav"); NONE stops the source and has no clip.
enum class WolfMusic {
    wolf_nearPlayer = 0,
    wolf_attack = 1,
    wolf_trackPlayer = 2,
    wolf_trap = 3,
    wolf_crying = 4,
    NONE = 5,
    wolf_death = 6
};

// Sounds of the interface source ("Audio/Interface/<name>.wav"): taps and the roulette, which play
// over whatever the stage sounds.
enum class InterfaceMusic { ui_tap = 0, roulette_tick = 1, roulette_prize = 2 };

template <class E>
struct EnumNames;

#define BARN_ENUM_NAME(E, v) \
    std::pair<E, std::string_view> { E::v, #v }

template <>
struct EnumNames<BuildItem> {
    static constexpr std::array values{BARN_ENUM_NAME(BuildItem, House), BARN_ENUM_NAME(BuildItem, Tower),
                                       BARN_ENUM_NAME(BuildItem, Trap), BARN_ENUM_NAME(BuildItem, Ghost),
                                       BARN_ENUM_NAME(BuildItem, Poo)};
};
template <>
struct EnumNames<ActionEnum> {
    static constexpr std::array values{BARN_ENUM_NAME(ActionEnum, Trap), BARN_ENUM_NAME(ActionEnum, Tower),
                                       BARN_ENUM_NAME(ActionEnum, Break), BARN_ENUM_NAME(ActionEnum, House),
                                       BARN_ENUM_NAME(ActionEnum, None)};
};
template <>
struct EnumNames<TouchedObject> {
    static constexpr std::array values{BARN_ENUM_NAME(TouchedObject, none),  BARN_ENUM_NAME(TouchedObject, House),
                                       BARN_ENUM_NAME(TouchedObject, Tower), BARN_ENUM_NAME(TouchedObject, Tree),
                                       BARN_ENUM_NAME(TouchedObject, Trap),  BARN_ENUM_NAME(TouchedObject, Ghost),
                                       BARN_ENUM_NAME(TouchedObject, Poo),   BARN_ENUM_NAME(TouchedObject, Roulette)};
};
template <>
struct EnumNames<Scene> {
    static constexpr std::array values{BARN_ENUM_NAME(Scene, Title), BARN_ENUM_NAME(Scene, InGame),
                                       BARN_ENUM_NAME(Scene, None)};
};
template <>
struct EnumNames<AdMode> {
    static constexpr std::array values{BARN_ENUM_NAME(AdMode, StartMoneyAD), BARN_ENUM_NAME(AdMode, AddPlayTimeAD),
                                       BARN_ENUM_NAME(AdMode, ReviveAD), BARN_ENUM_NAME(AdMode, RulletAD),
                                       BARN_ENUM_NAME(AdMode, RewardDoubleAD)};
};
template <>
struct EnumNames<AlarmType> {
    static constexpr std::array values{
        BARN_ENUM_NAME(AlarmType, killWolf),        BARN_ENUM_NAME(AlarmType, RevivieWolf),
        BARN_ENUM_NAME(AlarmType, TrackWolf),       BARN_ENUM_NAME(AlarmType, cutWolfTree),
        BARN_ENUM_NAME(AlarmType, discount_tower),  BARN_ENUM_NAME(AlarmType, discount_house),
        BARN_ENUM_NAME(AlarmType, increase_speed),  BARN_ENUM_NAME(AlarmType, gain_cash),
        BARN_ENUM_NAME(AlarmType, add_playtime),    BARN_ENUM_NAME(AlarmType, cannotmakeHouse),
        BARN_ENUM_NAME(AlarmType, donothave_money), BARN_ENUM_NAME(AlarmType, house_die),
        BARN_ENUM_NAME(AlarmType, house_cry),       BARN_ENUM_NAME(AlarmType, wolf_kill_house)};
};
template <>
struct EnumNames<MainMusic> {
    static constexpr std::array values{
        BARN_ENUM_NAME(MainMusic, gameClear),    BARN_ENUM_NAME(MainMusic, gameOver),
        BARN_ENUM_NAME(MainMusic, ad_money),     BARN_ENUM_NAME(MainMusic, ad_revive),
        BARN_ENUM_NAME(MainMusic, ad_addtime),   BARN_ENUM_NAME(MainMusic, action_cutTree),
        BARN_ENUM_NAME(MainMusic, action_trap),  BARN_ENUM_NAME(MainMusic, action_tower),
        BARN_ENUM_NAME(MainMusic, action_house), BARN_ENUM_NAME(MainMusic, loadingMusic),
        BARN_ENUM_NAME(MainMusic, houseTax),     BARN_ENUM_NAME(MainMusic, door_enter),
        BARN_ENUM_NAME(MainMusic, key_bought),   BARN_ENUM_NAME(MainMusic, stage_start)};
};
template <>
struct EnumNames<HouseMusic> {
    static constexpr std::array values{BARN_ENUM_NAME(HouseMusic, lv1), BARN_ENUM_NAME(HouseMusic, lv2),
                                       BARN_ENUM_NAME(HouseMusic, lv3), BARN_ENUM_NAME(HouseMusic, lv4)};
};
template <>
struct EnumNames<WolfMusic> {
    static constexpr std::array values{
        BARN_ENUM_NAME(WolfMusic, wolf_nearPlayer),  BARN_ENUM_NAME(WolfMusic, wolf_attack),
        BARN_ENUM_NAME(WolfMusic, wolf_trackPlayer), BARN_ENUM_NAME(WolfMusic, wolf_trap),
        BARN_ENUM_NAME(WolfMusic, wolf_crying),      BARN_ENUM_NAME(WolfMusic, NONE),
        BARN_ENUM_NAME(WolfMusic, wolf_death)};
};
template <>
struct EnumNames<InterfaceMusic> {
    static constexpr std::array values{BARN_ENUM_NAME(InterfaceMusic, ui_tap),
                                       BARN_ENUM_NAME(InterfaceMusic, roulette_tick),
                                       BARN_ENUM_NAME(InterfaceMusic, roulette_prize)};
};

#undef BARN_ENUM_NAME

// The value name of an enumeration value ("houseTax"); empty for a value outside the enumeration.
template <class E>
constexpr std::string_view EnumName(E value) {
    for (const auto& [v, name] : EnumNames<E>::values)
        if (v == value) return name;
    return {};
}

// The value whose name is exactly `name` (case-sensitive), or nothing.
template <class E>
constexpr std::optional<E> ParseEnum(std::string_view name) {
    for (const auto& [v, n] : EnumNames<E>::values)
        if (n == name) return v;
    return std::nullopt;
}
