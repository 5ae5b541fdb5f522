#!/usr/bin/env bash
# Regenerates content/sounds/*.wav. Every clip is synthesised here from tones and noise;
# nothing is downloaded or sampled. Output is mono 16-bit 22050 Hz, repeatable byte for byte
# (sox -R), so re-running only changes the files whose recipe changed.
set -euo pipefail

command -v sox >/dev/null || { echo "make_sounds.sh needs sox (apt-get install -y sox)" >&2; exit 1; }

out="$(cd "$(dirname "$0")/.." && pwd)/content/sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

format=(-r 22050 -c 1 -b 16 -e signed-integer)
sx() { sox -R -D -V1 "$@"; }

# part NAME SYNTH-ARGS... [-- EFFECTS...]: one generated layer in the temp folder.
part() {
    local name=$1; shift
    local synth=() effects=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do synth+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    effects=("$@")
    sx -n "${format[@]}" "$tmp/$name.wav" synth "${synth[@]}" "${effects[@]}"
}

# mixed OUT LAYER...: layers summed, peak normalised to -3 dB.
mixed() {
    local name=$1; shift
    local inputs=()
    for layer in "$@"; do inputs+=("$tmp/$layer.wav"); done
    if [ ${#inputs[@]} -eq 1 ]; then
        sx "${inputs[0]}" "${format[@]}" "$out/$name.wav" norm -3
    else
        sx -m "${inputs[@]}" "${format[@]}" "$out/$name.wav" norm -3
    fi
}

# joined OUT LAYER...: layers one after another into a temp layer.
joined() {
    local name=$1; shift
    local inputs=()
    for layer in "$@"; do inputs+=("$tmp/$layer.wav"); done
    sx "${inputs[@]}" "${format[@]}" "$tmp/$name.wav"
}

# note NAME LENGTH WAVE SEMITONES-FROM-A4 [VOLUME]: a plucked note that decays to silence.
note() {
    local name=$1 length=$2 wave=$3 pitch=$4 volume=${5:-0.8}
    part "$name" "$length" "$wave" "%$pitch" -- fade q 0.004 "$length" "$(awk "BEGIN { print $length * 0.8 }")" vol "$volume"
}

# Movement
part jump 0.15 sine 250:700 -- fade q 0.005 0.15 0.08
mixed jump jump

part jump2 0.16 sine 420:1150 -- fade q 0.005 0.16 0.09
part jump2b 0.16 square 840:2300 -- fade q 0.005 0.16 0.09 vol 0.15
mixed jump2 jump2 jump2b

part walljump_tone 0.18 triangle 350:950 -- fade q 0.003 0.18 0.1
part walljump_scrape 0.18 pinknoise -- highpass 1500 fade q 0.001 0.18 0.15 vol 0.5
mixed walljump walljump_tone walljump_scrape

part landing_thud 0.14 sine 130:45 -- fade q 0.002 0.14 0.1
part landing_dust 0.14 brownnoise -- lowpass 900 fade q 0.001 0.14 0.12 vol 0.6
mixed landing landing_thud landing_dust

part step 0.06 brownnoise -- lowpass 1200 fade q 0.002 0.06 0.05 pad 0 0.19
joined footsteps_pair step step
mixed footsteps footsteps_pair

part tyro 0.8 pinknoise -- band 2600 1800 tremolo 11 45 fade q 0.01 0.8 0.01
part tyro_whine 0.8 sine 1900 -- tremolo 11 60 vol 0.12 fade q 0.01 0.8 0.01
mixed tyro_swiping tyro tyro_whine

part purple 0.5 sawtooth 180:900 -- lowpass 2500 tremolo 18 50 fade q 0.01 0.5 0.2
mixed purple_boost purple

part green 0.4 square 300:1250 -- lowpass 3000 fade q 0.01 0.4 0.15
part green_air 0.4 pinknoise -- highpass 2000 fade q 0.05 0.4 0.3 vol 0.3
mixed green_boost green green_air

# Arrivals and race flow
note arrive1 0.09 triangle 3
note arrive2 0.09 triangle 7
note arrive3 0.25 triangle 10
joined arrive arrive1 arrive2 arrive3
mixed player_arrive arrive

note lap1 0.12 sine 7
note lap2 0.45 sine 12
part lap2_shine 0.45 sine %24 -- fade q 0.004 0.45 0.4 vol 0.25 pad 0.12 0
joined lap lap1 lap2
mixed lap_complete lap lap2_shine

note fin1 0.12 square 3 0.5
note fin2 0.12 square 7 0.5
note fin3 0.12 square 10 0.5
note fin4 0.6 square 15 0.5
joined fin fin1 fin2 fin3 fin4
part fin_bass 0.96 triangle %-21 -- fade q 0.01 0.96 0.5
mixed finish fin fin_bass

part beep 0.15 sine 880 -- fade q 0.003 0.15 0.04
mixed countdown beep

# Weapons and hook
part spin 0.6 sawtooth 180:380 -- tremolo 22 80 lowpass 2200 fade q 0.02 0.6 0.1
mixed gun_spin spin

part shot_crack 0.22 whitenoise -- lowpass 3500 fade q 0.001 0.22 0.21
part shot_body 0.22 sine 320:70 -- fade q 0.001 0.22 0.18
mixed gun_shoot shot_crack shot_body

part throw_air 0.25 pinknoise -- highpass 900 fade q 0.06 0.25 0.17
part throw_tone 0.25 sine 700:1500 -- fade q 0.06 0.25 0.17 vol 0.3
mixed hook_throw throw_air throw_tone

part clank1 0.28 sine 1400 -- fade q 0.001 0.28 0.27
part clank2 0.28 sine 2237 -- fade q 0.001 0.28 0.2 vol 0.6
part clank3 0.28 whitenoise -- fade q 0.001 0.03 0.029 vol 0.5
mixed hook_hit clank1 clank2 clank3

part boom 0.9 brownnoise -- lowpass 700 fade q 0.002 0.9 0.85
part boom_low 0.9 sine 90:30 -- fade q 0.002 0.9 0.8
mixed explosion boom boom_low

part hit_thump 0.1 sine 220:80 -- fade q 0.001 0.1 0.08
part hit_slap 0.1 whitenoise -- lowpass 2500 fade q 0.001 0.04 0.035 vol 0.6
mixed hit hit_thump hit_slap

# Pickups and devices
note dia1 0.06 sine 14 0.7
note dia2 0.06 sine 19 0.7
note dia3 0.2 sine 23 0.7
joined dia dia1 dia2 dia3
mixed pickup_diamond dia

part star 0.3 triangle 800:2100 -- tremolo 30 40 fade q 0.005 0.3 0.15
mixed pickup_star star

note key1 0.08 square 19 0.4
note key2 0.22 square 24 0.4
joined keyj key1 key2
mixed pickup_key keyj

note coin1 0.07 square 14 0.5
note coin2 0.25 square 19 0.5
joined coinj coin1 coin2
mixed coin coinj

part door 0.5 sawtooth 85:140 -- lowpass 700 tremolo 7 60 fade q 0.03 0.5 0.2
part door_slide 0.5 brownnoise -- lowpass 500 fade q 0.05 0.5 0.25 vol 0.5
mixed door_open door door_slide

# Interface
part click 0.03 sine 1600 -- fade q 0.001 0.03 0.025
mixed button_click click

part pop_in 0.12 sine 400:950 -- fade q 0.004 0.12 0.05
mixed popup_open pop_in

part pop_out 0.12 sine 950:400 -- fade q 0.004 0.12 0.05
mixed popup_close pop_out

# Music: loops cut to an exact whole number of notes so they repeat without a seam.
# Menu: a calm C-Am-F-G arpeggio over held bass notes, 4.8 s.
menu_notes=(-9 -5 -2 3  -12 -9 -5 0  -16 -12 -9 -4  -14 -10 -7 -2)
menu_bass=(-33 -36 -40 -38)
layers=()
for i in "${!menu_notes[@]}"; do
    note "m$i" 0.3 triangle "${menu_notes[$i]}" 0.6
    layers+=("m$i")
done
joined menu_melody "${layers[@]}"
layers=()
for i in "${!menu_bass[@]}"; do
    note "mb$i" 1.2 sine "${menu_bass[$i]}" 0.7
    layers+=("mb$i")
done
joined menu_bass "${layers[@]}"
mixed music_menu menu_melody menu_bass

# Race: driving Am-F-C-G eighths with bass pulses and a hi-hat, 5.76 s.
race_chords=("0 3 7 12" "-4 0 3 8" "3 7 10 15" "-2 2 5 10")
race_bass=(-24 -28 -21 -26)
layers=()
bass=()
hats=()
n=0
for c in "${!race_chords[@]}"; do
    read -r -a tones <<<"${race_chords[$c]}"
    for rep in 0 1; do
        for t in "${tones[@]}"; do
            note "r$n" 0.18 square "$t" 0.35
            layers+=("r$n")
            n=$((n + 1))
        done
    done
    for beat in 0 1 2 3; do
        note "rb${c}_$beat" 0.36 sawtooth "${race_bass[$c]}" 0.5
        bass+=("rb${c}_$beat")
    done
done
part hat 0.18 whitenoise -- highpass 6000 fade q 0.001 0.18 0.15 vol 0.25
for i in $(seq 0 31); do hats+=(hat); done
joined race_melody "${layers[@]}"
joined race_bass "${bass[@]}"
joined race_hats "${hats[@]}"
mixed music_race race_melody race_bass race_hats


# Interface, shop, leaderboard and race effects named by the sound library
part press 0.05 square 1200 -- fade q 0.002 0.05 0.04 vol 0.5
mixed button_press press
note pause1 0.08 triangle 5
note pause2 0.12 triangle 0
joined pause_pair pause1 pause2
mixed pause_toggle pause_pair
note sel1 0.07 sine 9
note sel2 0.18 sine 16
joined sel sel1 sel2
mixed levels_selected sel
part spinning 1.2 square 500:900 -- tremolo 14 90 lowpass 2500 fade q 0.02 1.2 0.2 vol 0.5
mixed levels_spinning spinning
note skin_sel 0.12 triangle 12
mixed skins_select skin_sel
part locked 0.2 square 180 -- fade q 0.002 0.2 0.1 vol 0.5
mixed skins_select_locked locked
note eq1 0.08 sine 7
note eq2 0.08 sine 11
note eq3 0.25 sine 14
joined eq eq1 eq2 eq3
mixed skins_equip eq
part pm_open 0.35 sine 400:1200 -- fade q 0.01 0.35 0.2
mixed prize_multiply_open pm_open
note pm_ok1 0.1 triangle 12
note pm_ok2 0.3 triangle 19
joined pm_ok pm_ok1 pm_ok2
mixed prize_multiply_ok pm_ok
part pm_cancel 0.25 sine 600:200 -- fade q 0.01 0.25 0.15
mixed prize_multiply_cancel pm_cancel
note tick_bar 0.05 sine 21 0.6
mixed trophy_increment_bar tick_bar
part scores 0.5 sawtooth 220:660 -- lowpass 2000 fade q 0.02 0.5 0.3 vol 0.6
mixed scores_entering scores
part rewind 0.4 sine 1400:300 -- tremolo 20 50 fade q 0.01 0.4 0.2
mixed leaderboard_replay rewind
part tab 0.04 whitenoise -- highpass 3000 fade q 0.001 0.04 0.03 vol 0.6
mixed leaderboard_change_tab tab
note lb_play1 0.08 square 7 0.5
note lb_play2 0.2 square 14 0.5
joined lb_play lb_play1 lb_play2
mixed leaderboard_button_play lb_play
part lb_back 0.15 sine 900:400 -- fade q 0.005 0.15 0.1
mixed leaderboard_back lb_back
note lb_end1 0.12 triangle 12
note lb_end2 0.12 triangle 7
note lb_end3 0.3 triangle 0
joined lb_end lb_end1 lb_end2 lb_end3
mixed leaderboard_replay_end lb_end
part lb_close 0.12 pinknoise -- lowpass 1500 fade q 0.002 0.12 0.1
mixed leaderboard_replay_close lb_close
part grab 0.12 sine 2000 -- fade q 0.001 0.12 0.11
part grab_click 0.12 whitenoise -- fade q 0.001 0.02 0.019 vol 0.5
mixed hook_grab grab grab_click
part fail 0.3 sawtooth 300:120 -- lowpass 1500 fade q 0.005 0.3 0.2 vol 0.6
mixed hook_fail fail
part spikes 0.2 whitenoise -- bandpass 3000 1500 fade q 0.001 0.2 0.18
part spikes_tone 0.2 square 160:90 -- fade q 0.001 0.2 0.15 vol 0.4
mixed spikes_hit spikes spikes_tone
part damage 0.25 square 400:120 -- lowpass 1800 fade q 0.002 0.25 0.2 vol 0.7
mixed damage_taken damage
part boss_boom 1.1 brownnoise -- lowpass 500 fade q 0.002 1.1 1.0
part boss_boom_low 1.1 sine 70:25 -- fade q 0.002 1.1 1.0
mixed "boss1_Bomb explosion" boss_boom boss_boom_low
note star_a 0.07 sine 16
note star_b 0.07 sine 21
note star_c 0.3 sine 28
joined star_pick_seq star_a star_b star_c
mixed star_pick star_pick_seq
note coll1 0.06 triangle 12
note coll2 0.2 triangle 19
joined coll coll1 coll2
mixed collected_item coll
part boss_jump 0.3 sine 90:260 -- fade q 0.005 0.3 0.2
mixed boss1_Jump boss_jump
part boss_land 0.35 sine 80:30 -- fade q 0.002 0.35 0.3
part boss_land_dust 0.35 brownnoise -- lowpass 600 fade q 0.002 0.35 0.3 vol 0.7
mixed boss1_Landing boss_land boss_land_dust

ls -l "$out"
