#!/bin/sh
# korvex-sim records a run and races it as a ghost; korvex-rec reads, converts and plots it;
# bad input fails with exit 2 and one line on stderr.
#   recording_cli.sh BIN_DIR WORK_DIR
set -u
bin=$1
work=$2
level=levels/world1/level1.scene.json
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

"$bin/korvex-sim" --level "$level" --record "$work/run.txt" --json > "$work/first.json" || fail "recording run"
grep -q '"finished":true' "$work/first.json" || fail "the recorded run did not finish"

"$bin/korvex-rec" info "$work/run.txt" > "$work/info.json" || fail "info"
grep -q '"form": "base64"' "$work/info.json" || fail "info does not see Base64 text"
grep -q '"samples": [1-9]' "$work/info.json" || fail "info counts no samples"

"$bin/korvex-rec" decode "$work/run.txt" > "$work/run.json" || fail "decode"
"$bin/korvex-rec" encode "$work/run.json" > "$work/again.txt" || fail "encode"
cmp -s "$work/run.txt" "$work/again.txt" || fail "decode then encode changed the recording"

"$bin/korvex-rec" plot "$work/run.txt" --level "$level" --out "$work/run.png" > /dev/null || fail "plot"
[ -s "$work/run.png" ] || fail "plot wrote no image"

"$bin/korvex-sim" --level "$level" --ghost "$work/run.txt" --json > "$work/second.json" || fail "ghost race"
grep -q '"playerName":"run","time"' "$work/second.json" || fail "the ghost is not in the standings"

# Raw bytes read as well as text: the decoded Base64 of the run.
base64 -d "$work/run.txt" > "$work/run.bytes" || fail "base64 -d"
"$bin/korvex-rec" info "$work/run.bytes" | grep -q '"form": "raw"' || fail "info does not read raw bytes"

printf 'AAA' > "$work/short.txt"
printf 'AAA=' > "$work/empty.txt"
printf '[{"time": 1}]' > "$work/no_position.json"
expect_bad() {
    what=$1
    shift
    "$@" > /dev/null 2> "$work/err.txt"
    code=$?
    [ "$code" -eq 2 ] || fail "$what: exit $code, not 2"
    [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "$what: the reason is not one line"
    grep -q "$expected" "$work/err.txt" || fail "$what: \"$(cat "$work/err.txt")\" does not say \"$expected\""
}
expected='not valid Base64' expect_bad "bad text" "$bin/korvex-rec" info "$work/short.txt"
expected='cannot read' expect_bad "missing file" "$bin/korvex-rec" decode "$work/none.txt"
expected='needs "time" and "position"' expect_bad "bad JSON sample" "$bin/korvex-rec" encode "$work/no_position.json"
expected='no level' expect_bad "missing level" "$bin/korvex-rec" plot "$work/run.txt" --level nowhere --out "$work/x.png"
expected='holds no sample' expect_bad "empty recording plotted" "$bin/korvex-rec" plot "$work/empty.txt" --level "$level" --out "$work/x.png"
expected='recording holds no sample' expect_bad "empty ghost" "$bin/korvex-sim" --level "$level" --ghost "$work/empty.txt"
echo "recording tools: all passed"
