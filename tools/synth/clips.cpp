#include "clips.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "recipes.hpp"

namespace synth {
namespace {

constexpr Playback once = Playback::once;
constexpr Playback loop = Playback::loop;

// Levels are set by loudness (the RMS of a clip's loudest 300 ms) rather than by peak, so that a
// coin and a howl of the same loudness sit alike in the mix. Effects and jingles stand well above
// the music, taps and ticks a little under them, the steps under everything but the music's
// quietest moments. The music loops are levelled by their whole length; the game's mixer sets how
// loud each source plays. The nearly pure high cries (chick, rabbit) sit lower: at the same RMS
// they sound far louder.
const std::array<Clip, 30> all_clips = {{
    {"MainEffect/gameClear.wav", make_game_clear, once, -12.0, 1.8, 2.8},
    {"MainEffect/gameOver.wav", make_game_over, once, -12.0, 1.8, 2.8},
    {"MainEffect/ad_money.wav", make_ad_money, once, -12.0, 0.8, 2.0},
    {"MainEffect/ad_revive.wav", make_ad_revive, once, -12.0, 1.2, 2.8},
    {"MainEffect/ad_addtime.wav", make_ad_addtime, once, -12.0, 1.0, 2.8},
    {"MainEffect/action_cutTree.wav", make_cut_tree, once, -13.0, 1.9, 2.1},
    {"MainEffect/action_trap.wav", make_trap, once, -13.0, 0.3, 1.2},
    {"MainEffect/action_tower.wav", make_tower, once, -13.0, 0.8, 2.0},
    {"MainEffect/action_house.wav", make_house, once, -13.0, 0.6, 1.6},
    {"MainEffect/loadingMusic.wav", make_loading, loop, -17.5, 6.0, 20.0},
    {"MainEffect/houseTax.wav", make_house_tax, once, -13.0, 0.2, 1.0},
    {"MainEffect/door_enter.wav", make_door_enter, once, -13.0, 0.5, 1.5},
    {"MainEffect/key_bought.wav", make_key_bought, once, -12.0, 1.0, 2.0},
    {"MainEffect/stage_start.wav", make_stage_start, once, -13.0, 1.0, 2.0},
    {"House/lv1.wav", make_chick, once, -16.0, 0.4, 1.5},
    {"House/lv2.wav", make_chicken, once, -14.0, 0.4, 1.5},
    {"House/lv3.wav", make_duck, once, -14.0, 0.4, 1.5},
    {"House/lv4.wav", make_rabbit, once, -16.0, 0.4, 1.5},
    {"Wolf/wolf_nearPlayer.wav", make_wolf_growl, once, -13.0, 0.8, 2.5},
    {"Wolf/wolf_attack.wav", make_wolf_bite, once, -13.0, 0.3, 1.2},
    {"Wolf/wolf_trackPlayer.wav", make_wolf_alarm, once, -12.0, 1.0, 2.5},
    {"Wolf/wolf_trap.wav", make_wolf_yelp, once, -13.0, 0.5, 1.5},
    {"Wolf/wolf_crying.wav", make_wolf_howl, once, -13.0, 2.0, 4.0},
    {"Wolf/wolf_death.wav", make_wolf_death, once, -13.0, 0.6, 1.5},
    {"Interface/ui_tap.wav", make_ui_tap, once, -11.0, 0.05, 0.3},
    {"Interface/roulette_tick.wav", make_roulette_tick, once, -11.0, 0.03, 0.2},
    {"Interface/roulette_prize.wav", make_roulette_prize, once, -12.0, 0.8, 2.0},
    {"Music/bgm.wav", make_bgm, loop, -17.5, 20.0, 40.0},
    {"Music/loading.wav", make_loading, loop, -17.5, 6.0, 20.0},
    {"Music/step.wav", make_step, loop, -21.0, 0.4, 0.6},
}};

constexpr std::array<std::string_view, 4> folders = {"MainEffect", "House", "Wolf", "Interface"};

}  // namespace

std::span<const Clip> clips() { return all_clips; }

std::span<const std::string_view> named_folders() { return folders; }

double loudest_rms(const std::vector<double>& samples, double window) {
    const std::size_t n = samples.size();
    if (n == 0) return 0.0;
    const std::size_t k = std::min(n, std::max<std::size_t>(1, Track::index(window)));
    const std::size_t step = std::max<std::size_t>(1, Track::index(0.01));
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + samples[i] * samples[i];
    double best = 0.0;
    for (std::size_t i = 0; i + k <= n; i += step) best = std::max(best, prefix[i + k] - prefix[i]);
    return std::sqrt(best / static_cast<double>(k));
}

Track render(const Clip& clip) {
    Track t = clip.make();
    t.remove_dc();
    if (clip.playback == Playback::once) {
        t.fade_in(0.002);
        t.fade_out(clip.max_seconds < 0.5 ? 0.01 : 0.05);
    }
    if (clip.playback == Playback::loop && clip.min_seconds >= 5.0) t.even_loop(2.0);
    const double window = clip.playback == Playback::loop ? t.seconds() : 0.3;
    const double rms = loudest_rms(t.samples(), window);
    if (rms <= 0.0) return t;
    t.scale(std::pow(10.0, clip.loudness / 20.0) / rms);
    // One-shots whose transients stand far above their body lose up to 6 dB of them; whatever
    // still peaks above the cap brings the whole clip down.
    if (clip.playback == Playback::once) t.limit(peak_cap, 0.5);
    const double peak = t.peak();
    if (peak > peak_cap) t.scale(peak_cap / peak);
    return t;
}

}  // namespace synth
