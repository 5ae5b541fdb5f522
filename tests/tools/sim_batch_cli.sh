#!/bin/sh
# korvex-sim's batch: every line is the line the same race prints alone with --json (but for
# its wall-clock seconds), in the batch's order whatever the threads; bad batches fail with
# exit 2 and one line on stderr.
#   sim_batch_cli.sh BIN_DIR WORK_DIR
set -u
sim=$1/korvex-sim
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
nowall() { sed 's/"wallSeconds":[0-9.e-]*//'; }

a=levels/world1/level1.scene.json
b=levels/world1/level4.scene.json
: > "$work/alone.json"
for race in "$a 1" "$a 7" "$b 1" "$b 7" "$b 3"; do
    set -- $race
    "$sim" --level "$1" --seed "$2" --json | nowall >> "$work/alone.json" || fail "alone: $race"
done

"$sim" --level "$a" --level "$b" --seeds 1,7 --threads 3 > "$work/levels.json" || fail "levels x seeds"
printf '# the same, written out\n%s 1\n%s 7\n%s  # each of --seeds\n\n%s 3\n' "$a" "$a" "$b" "$b" > "$work/batch.txt"
"$sim" --batch "$work/batch.txt" --seeds 1,7 --threads 4 > "$work/file.json" || fail "batch file"
head -4 "$work/alone.json" > "$work/alone4.json"
nowall < "$work/levels.json" | cmp -s - "$work/alone4.json" || fail "levels x seeds differ from the races alone"
nowall < "$work/file.json" | cmp -s - "$work/alone.json" || fail "the batch file differs from its races alone"
"$sim" --batch "$work/batch.txt" --seeds 1,7 --threads 1 | nowall | cmp -s - "$work/alone.json" ||
    fail "one thread gives other lines"

expect_bad() {
    what=$1
    shift
    "$@" > /dev/null 2> "$work/err.txt"
    code=$?
    [ "$code" = 2 ] || fail "$what: exit $code, not 2"
    [ "$(wc -l < "$work/err.txt")" = 1 ] || fail "$what: not one line on stderr"
}
printf '%s 1 2\n' "$a" > "$work/extra.txt"
printf '%s x\n' "$a" > "$work/badseed.txt"
: > "$work/none.txt"
expect_bad "a line with two seeds" "$sim" --batch "$work/extra.txt"
expect_bad "a seed that is no number" "$sim" --batch "$work/badseed.txt"
expect_bad "an empty batch" "$sim" --batch "$work/none.txt"
expect_bad "a seed list backwards" "$sim" --level "$a" --seeds 9-1
expect_bad "recording a batch" "$sim" --level "$a" --seeds 1,2 --record "$work/r.txt"

# A race that cannot be played is its own line; the others still run.
"$sim" --level "$a" --level levels/nowhere.scene.json > "$work/mixed.json"
[ $? = 2 ] || fail "a batch with a bad level must exit 2"
sed -n 2p "$work/mixed.json" | grep -q '"error":"no level' || fail "the bad race's line names its error"
sed -n 1p "$work/mixed.json" | grep -q '"finished":true' || fail "the good race still ran"
echo "sim batch ok"
