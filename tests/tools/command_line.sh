#!/bin/sh
# How the game and the tools take their command line: every one takes a level in the same forms,
# refuses bad words with exit 2 and one readable line, and a headless run draws what it reports.
#   command_line.sh BIN_DIR SOURCE_DIR WORK_DIR
set -u
bin=$1
src=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$src" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
data="$work/data"

# Exit 2 and exactly one line that names the program and says `expected`; the game's log lines
# ("[I] ...", "[E] ...") may come around it.
expect_refused() {
    expected=$1
    shift
    tool=$(basename "$1")
    "$@" > /dev/null 2> "$work/err.txt"
    code=$?
    grep -v '^\[[IWE]\] ' "$work/err.txt" > "$work/reason.txt"
    [ "$code" -eq 2 ] || fail "$*: exit $code, not 2"
    [ "$(wc -l < "$work/reason.txt")" -eq 1 ] || fail "$*: the reason is not one line: $(cat "$work/reason.txt")"
    grep -q "^$tool: " "$work/reason.txt" || fail "$*: \"$(cat "$work/reason.txt")\" does not start with \"$tool: \""
    grep -qF -- "$expected" "$work/reason.txt" || fail "$*: \"$(cat "$work/reason.txt")\" does not say \"$expected\""
}

level=levels/world2/level2.scene.json
expect_refused 'is not a whole number from 0 to 2147483647' "$bin/korvex" --headless --frames -5 --data-dir "$data"
expect_refused 'is not a number from 0 to' "$bin/korvex" --seconds -1 --data-dir "$data"
expect_refused 'is not a whole number from 0 to 18446744073709551615' "$bin/korvex" --seed -1 --data-dir "$data"
expect_refused 'not expected' "$bin/korvex" --fast --data-dir "$data"
expect_refused 'no level "nowhere"' "$bin/korvex" --headless --level nowhere --frames 1 --data-dir "$data"
expect_refused "cannot write" "$bin/korvex" --headless --level "$level" --frames 2 --screenshot "$work/none/shot.png" --data-dir "$data"
expect_refused 'is not a whole number from 0 to 18446744073709551615' "$bin/korvex-sim" --level "$level" --seed -1
expect_refused 'is not a number more than 0 and at most 3600' "$bin/korvex-sim" --level "$level" --max-seconds 0
expect_refused 'is not a number more than 0 and at most 3600' "$bin/korvex-sim" --level "$level" --max-seconds 1e999
expect_refused 'is not a whole number from 1 to 1024' "$bin/korvex-sim" --level "$level" --threads 0
expect_refused '--level is required' "$bin/korvex-sim"
expect_refused 'no level "nowhere"' "$bin/korvex-sim" --level nowhere
expect_refused 'not expected' "$bin/korvex-course" --fast
expect_refused 'is not a whole number from 1 to 1024' "$bin/korvex-rivals" --threads 0
expect_refused 'A subcommand is required' "$bin/korvex-save"
expect_refused 'Could not convert: --width' "$bin/korvex-rec" plot run.txt --level "$level" --out x.png --width wide
expect_refused 'is not a whole number from 0 to 65535' "$bin/korvex-backend" --db "$work/x.db" --port 99999
expect_refused 'is not a whole number from 0 to 65535' "$bin/korvex-backend" --db "$work/x.db" --port -1
expect_refused 'is not a whole number from 2 to 1024' "$bin/korvex-backend" --db "$work/x.db" --threads 1
expect_refused 'is not a whole number from 1 to 4096' "$bin/korvex-backend-load" load --clients 0
[ ! -e "$work/x.db" ] || fail "a refused korvex-backend still made its database"

# The same level as its id, its content address and its file path, in the game and the tools.
"$bin/korvex-sim" --level "$level" --max-seconds 2 --record "$work/run.txt" > /dev/null
[ $? -le 1 ] || fail "korvex-sim could not record a run"
for form in deserto_oasis "$level" "content/$level" "$src/content/$level"; do
    "$bin/korvex" --headless --level "$form" --frames 1 --data-dir "$data" > /dev/null 2>&1 || fail "korvex --level $form"
    "$bin/korvex-sim" --level "$form" --max-seconds 1 > "$work/sim.txt" 2>&1
    [ $? -le 1 ] || fail "korvex-sim --level $form: $(cat "$work/sim.txt")"
    grep -q "^level $level," "$work/sim.txt" || fail "korvex-sim --level $form plays another level"
    "$bin/korvex-rec" plot "$work/run.txt" --level "$form" --out "$work/plot.png" > /dev/null 2>&1 ||
        fail "korvex-rec plot --level $form"
done

# One time base for an input timeline: race time, so a wait at the start of the race costs the
# same in the game as in the simulation (in scene time the countdown would swallow it).
printf '[{"t": 0, "horizontal": 0}, {"t": 2, "horizontal": 1}]' > "$work/wait.json"
sim=$("$bin/korvex-sim" --level "$level" --input "$work/wait.json" | sed -n 's/^finished in \([0-9.]*\) s$/\1/p')
game=$("$bin/korvex" --headless --level "$level" --input "$work/wait.json" --frames 1200 --data-dir "$data" 2> /dev/null |
       sed -n 's/^race: finished in \([0-9.]*\) s$/\1/p')
[ -n "$sim" ] && [ -n "$game" ] || fail "the timeline did not finish the race (korvex-sim \"$sim\", korvex \"$game\")"
awk -v a="$sim" -v b="$game" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' ||
    fail "the same timeline finishes in $sim s in korvex-sim and in $game s in korvex"

# A headless run draws every frame it reports.
"$bin/korvex" --headless --level "$level" --frames 30 --data-dir "$data" 2> /dev/null > "$work/frames.txt"
grep -Eq '^([0-9]+) frames \(\1 drawn\)' "$work/frames.txt" || fail "headless frames not drawn: $(cat "$work/frames.txt")"

# A shipped file that is not there is missing, not different.
mkdir -p "$work/courses" && "$bin/korvex-course" --out "$work/courses" > /dev/null || fail "korvex-course"
rm "$work/courses/world1/level1.scene.json"
echo "// edited" >> "$work/courses/world1/level2.scene.json"
"$bin/korvex-course" --out "$work/courses" --check > "$work/check.txt"
[ $? -eq 1 ] || fail "korvex-course --check passed over a missing and a changed file"
grep -qx "missing: $work/courses/world1/level1.scene.json" "$work/check.txt" || fail "no \"missing\": $(cat "$work/check.txt")"
grep -qx "differs: $work/courses/world1/level2.scene.json" "$work/check.txt" || fail "no \"differs\": $(cat "$work/check.txt")"
[ "$(wc -l < "$work/check.txt")" -eq 2 ] || fail "korvex-course --check names more than the two files"
echo "command line: all passed"
