#include "clips.hpp"

#include <array>

#include "recipes.hpp"

namespace synth {
namespace {

constexpr Playback once = Playback::once;
constexpr Playback loop = Playback::loop;

// Effects sit a little below full scale; the loops quieter, they play under everything else. The
// nearly pure high cries (chick, rabbit) get lower peaks: at the same peak they sound far louder.
const std::array<Clip, 23> all_clips = {{
    {"MainEffect/gameClear.wav", make_game_clear, once, 0.89, 1.8, 2.8},
    {"MainEffect/gameOver.wav", make_game_over, once, 0.89, 1.8, 2.8},
    {"MainEffect/ad_money.wav", make_ad_money, once, 0.89, 0.8, 2.0},
    {"MainEffect/ad_revive.wav", make_ad_revive, once, 0.89, 1.2, 2.8},
    {"MainEffect/ad_addtime.wav", make_ad_addtime, once, 0.89, 1.0, 2.8},
    {"MainEffect/action_cutTree.wav", make_cut_tree, once, 0.89, 1.9, 2.1},
    {"MainEffect/action_trap.wav", make_trap, once, 0.89, 0.3, 1.2},
    {"MainEffect/action_tower.wav", make_tower, once, 0.8, 0.8, 2.0},
    {"MainEffect/action_house.wav", make_house, once, 0.89, 0.6, 1.6},
    {"MainEffect/loadingMusic.wav", make_loading, loop, 0.7, 6.0, 20.0},
    {"MainEffect/houseTax.wav", make_house_tax, once, 0.7, 0.2, 1.0},
    {"House/lv1.wav", make_chick, once, 0.45, 0.4, 1.5},
    {"House/lv2.wav", make_chicken, once, 0.8, 0.4, 1.5},
    {"House/lv3.wav", make_duck, once, 0.95, 0.4, 1.5},
    {"House/lv4.wav", make_rabbit, once, 0.5, 0.4, 1.5},
    {"Wolf/wolf_nearPlayer.wav", make_wolf_growl, once, 0.89, 0.8, 2.5},
    {"Wolf/wolf_attack.wav", make_wolf_bite, once, 0.89, 0.3, 1.2},
    {"Wolf/wolf_trackPlayer.wav", make_wolf_alarm, once, 0.89, 1.0, 2.5},
    {"Wolf/wolf_trap.wav", make_wolf_yelp, once, 0.89, 0.5, 1.5},
    {"Wolf/wolf_crying.wav", make_wolf_howl, once, 0.89, 2.0, 4.0},
    {"Music/bgm.wav", make_bgm, loop, 0.8, 20.0, 40.0},
    {"Music/loading.wav", make_loading, loop, 0.7, 6.0, 20.0},
    {"Music/step.wav", make_step, loop, 0.5, 0.4, 0.6},
}};

constexpr std::array<std::string_view, 3> folders = {"MainEffect", "House", "Wolf"};

}  // namespace

std::span<const Clip> clips() { return all_clips; }

std::span<const std::string_view> named_folders() { return folders; }

Track render(const Clip& clip) {
    Track t = clip.make();
    t.remove_dc();
    if (clip.playback == Playback::once) {
        t.fade_in(0.002);
        t.fade_out(0.05);
    }
    t.normalise(clip.peak);
    return t;
}

}  // namespace synth
