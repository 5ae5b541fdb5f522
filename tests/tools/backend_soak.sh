#!/bin/sh
# A short soak: a few clients make every kind of call for three short periods; each period is
# reported with no error and the service's resident memory, and every call was answered.
#   backend_soak.sh BIN_DIR WORK_DIR
set -u
load=$1/korvex-backend-load
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
fail() { echo "FAIL: $*"; cat "$work/out.txt" "$work/err.txt"; exit 1; }

# The first seconds hold the service's warming up, so the memory allowance is a loose one here.
TMPDIR=$work "$load" soak --minutes 0.1 --period 2 --clients 8 --allowed-growth 64 \
    > "$work/out.txt" 2> "$work/err.txt" || fail "soak exit $?"
periods=$(awk '$1 ~ /^[0-9]+$/ && NF == 8' "$work/out.txt")
[ "$(echo "$periods" | wc -l)" = 3 ] || fail "not three period lines"
echo "$periods" | awk '$3 == 0 || $4 != 0 || $8 <= 0 { bad = 1 } END { exit bad }' ||
    fail "a period without requests, with errors or without the service's memory"
calls=$(sed -n '/^call /,/^soak:/p' "$work/out.txt" | sed '1d;$d')
[ "$(echo "$calls" | wc -l)" -ge 20 ] || fail "the table of calls is short"
echo "$calls" | awk '$(NF-1) == 0 || $NF != 0 { bad = 1 } END { exit bad }' ||
    fail "a kind of call was never made or had errors"
grep -q '^soak: 0 errors; .*: flat$' "$work/out.txt" || fail "no clean summary"
[ -z "$(ls "$work" | grep korvex-load)" ] || fail "the database folder was left behind"
echo "backend soak: ok"
