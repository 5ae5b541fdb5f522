#!/bin/sh
# Broken input files and content, as the game and the tools meet them: a number too large for a
# double in every kind of JSON they read, geometry the physics cannot take, settings that do not
# load. Each fails with exit 2 and its reason on one line of stderr, naming file and field.
#   bad_content_cli.sh BIN_DIR CONTENT_DIR WORK_DIR
set -u
bin=$1
content=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
level=levels/world1/level1.scene.json

expect_bad() {
    what=$1
    shift
    "$@" > /dev/null 2> "$work/raw.txt"
    code=$?
    # Informational log lines are not errors; the reason must be the one other line.
    grep -v '^\[I\]' "$work/raw.txt" > "$work/err.txt"
    [ "$code" -eq 2 ] || fail "$what: exit $code, not 2 ($(cat "$work/err.txt"))"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "$what: the reason is not one line: $(cat "$work/err.txt")"
    grep -qF "$expected" "$work/err.txt" || fail "$what: \"$(cat "$work/err.txt")\" does not say \"$expected\""
}

# A copy of the content with one file changed by a sed expression.
broken() {
    rm -rf "$work/content" && cp -r "$content" "$work/content" || fail "copying the content"
    sed -i "$2" "$work/content/$1" || fail "editing $1"
    grep -q "$3" "$work/content/$1" || fail "the edit of $1 did not take"
}

broken settings/KorvexSettings.json '0,/[0-9]\+\.[0-9]\+/s//1e999/' 1e999
expected="KorvexSettings.json: line" expect_bad "settings, game" \
    "$bin/korvex" --content "$work/content" --headless --frames 1 --data-dir "$work/data"
expected="(at sounds[" expect_bad "settings, by level id" \
    "$bin/korvex-sim" --content "$work/content" --level vale_cascata

broken "$level" '0,/"position": \[/s//"position": [1e999, /' 1e999
expected="level1.scene.json: line" expect_bad "scene, game" \
    "$bin/korvex" --content "$work/content" --level "$level" --headless --frames 1 --data-dir "$work/data"
expected=".position[0])" expect_bad "scene, simulation" "$bin/korvex-sim" --content "$work/content" --level "$level"

broken templates/Stickman.json '0,/"size": \[/s//"size": [-1e999, /' 1e999
expected="Stickman.json: line" expect_bad "template" "$bin/korvex-sim" --content "$work/content" --level "$level"

broken anim/stickman.json '0,/[0-9]\+\.[0-9]\+/s//-1e999/' 1e999
expected='field "controller": "anim/stickman" did not load: content/anim/stickman.json: line' expect_bad \
    "animator controller" "$bin/korvex-sim" --content "$work/content" --level "$level"

printf '[{"t": 1e999, "horizontal": 1}]' > "$work/input.json"
expected="input.json: line 1, column 12" expect_bad "input timeline" \
    "$bin/korvex-sim" --level "$level" --input "$work/input.json"
printf '{"currency": 1e999}' > "$work/save.json"
expected="(at currency)" expect_bad "save JSON" "$bin/korvex-save" write "$work/save.json" "$work/save.dat"
printf '[{"time": 1e999, "position": [0, 0]}]' > "$work/samples.json"
expected="(at [0].time)" expect_bad "recording JSON" "$bin/korvex-rec" encode "$work/samples.json"

# A chain of the ground pushed out to 1e30: the physics library would abort on it.
broken "$level" 's/"points": \[\[45, -6\]/"points": [[1e30, -6]/' 1e30
expected="lies beyond the coordinate bound" expect_bad "huge chain, simulation" \
    "$bin/korvex-sim" --content "$work/content" --level "$level"
expected="lies beyond the coordinate bound" expect_bad "huge chain, game" \
    "$bin/korvex" --content "$work/content" --level "$level" --headless --frames 1 --data-dir "$work/data"
# A bot path without its first node: the bots could not move, in the game as in the tools.
broken "$level" 's/"type": "BotPath", "firstNode": { "ref": "Bot Path\/Path Node 0" }/"type": "BotPath"/' '"type": "BotPath" }'
expected='BotPath "Bot Path" has no firstNode' expect_bad "bot path, simulation" \
    "$bin/korvex-sim" --content "$work/content" --level "$level"
expected='BotPath "Bot Path" has no firstNode' expect_bad "bot path, game" \
    "$bin/korvex" --content "$work/content" --level "$level" --headless --frames 1 --data-dir "$work/data"
echo "bad content: all passed"
