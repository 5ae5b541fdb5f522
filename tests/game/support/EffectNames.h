#pragma once

namespace korvex::test {

/// Every sound effect the game plays by name, grouped by who plays it: the settings' library
/// must hold each, and nothing more.
inline constexpr const char* kEffectNames[] = {
    "button_press",
    "pause_toggle",
    "levels_selected",
    "levels_spinning",
    "skins_select",
    "skins_select_locked",
    "skins_equip",
    "prize_multiply_open",
    "prize_multiply_ok",
    "prize_multiply_cancel",
    "trophy_increment_bar",
    "scores_entering",
    "leaderboard_replay",
    "leaderboard_change_tab",
    "leaderboard_button_play",
    "leaderboard_back",
    "leaderboard_replay_end",
    "leaderboard_replay_close",
    "gun_spin",
    "gun_shoot",
    "lap_complete",
    "footsteps",
    "landing",
    "tyro_swiping",
    "green_boost",
    "walljump",
    "jump",
    "jump2",
    "purple_boost",
    "player_arrive",
    "hook_grab",
    "hook_fail",
    "spikes_hit",
    "damage_taken",
    "boss1_Bomb explosion",
    "star_pick",
    "collected_item",
    "boss1_Jump",
    "boss1_Landing",
};

}  // namespace korvex::test
