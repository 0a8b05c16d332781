#pragma once
#include "track.hpp"

namespace synth {

// One recipe per clip. Each returns the raw mix; clips.cpp removes its DC, fades it and sets its level.

// Main effects.
Track make_game_clear();
Track make_game_over();
Track make_ad_money();
Track make_ad_revive();
Track make_ad_addtime();
Track make_cut_tree();
Track make_trap();
Track make_tower();
Track make_house();
Track make_house_tax();
Track make_door_enter();
Track make_key_bought();
Track make_stage_start();

// The interface and the roulette.
Track make_ui_tap();
Track make_roulette_tick();
Track make_roulette_prize();

// Houses crying, level 1 to 4.
Track make_chick();
Track make_chicken();
Track make_duck();
Track make_rabbit();

// Wolves.
Track make_wolf_growl();
Track make_wolf_bite();
Track make_wolf_alarm();
Track make_wolf_yelp();
Track make_wolf_howl();
Track make_wolf_death();

// Loops: each returns exactly one period, its tail already folded onto its start.
Track make_bgm();
Track make_loading();
Track make_step();

}  // namespace synth
