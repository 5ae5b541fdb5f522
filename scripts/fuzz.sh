#!/bin/sh
# Fuzzing campaign: builds every fuzz target with clang, libFuzzer, ASan and UBSan over all of
# our code (the fuzz preset), then runs each for SECONDS (default 600) from its seed corpus and
# dictionary, FUZZ_PARALLEL (default 8) at a time, and prints per target the executions, the
# coverage (libFuzzer's cov and ft at the end) and the crashes. Crash inputs are kept under
# build/fuzz/campaign/<target>/crashes/; put a fixed one in fuzz/corpus/<target>/ so every test
# run replays it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# One target, as the parallel runs below start it: --run NAME, with seconds and campaign set.
if [ "${1:-}" = "--run" ]; then
    name=$2
    dict=""
    [ -f "fuzz/$name.dict" ] && dict="-dict=fuzz/$name.dict"
    # The growing corpus goes first: libFuzzer adds new inputs to the first folder only.
    build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$campaign/$name/crashes/" $dict \
        "$campaign/$name/corpus" "fuzz/corpus/$name" >"$campaign/$name/log" 2>&1 || true
    exit 0
fi

seconds=${1:-600}
parallel=${FUZZ_PARALLEL:-8}

CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache} cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-8}" --target fuzz_targets

campaign=$root/build/fuzz/campaign
targets=$(ls fuzz/*.cpp | sed -n 's|^fuzz/\(.*\)\.cpp$|\1|p' | grep -v '^ReplayMain$')
for name in $targets; do
    rm -rf "$campaign/$name/crashes"
    mkdir -p "$campaign/$name/corpus" "$campaign/$name/crashes"
done

export seconds campaign
echo "running $(echo $targets | wc -w) targets for $seconds s each, $parallel at a time"
echo $targets | tr ' ' '\n' | xargs -P "$parallel" -I{} "$0" --run {}

printf '%-20s %12s %8s %8s %8s\n' target execs cov ft crashes
status=0
for name in $targets; do
    log=$campaign/$name/log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    crashes=$(ls "$campaign/$name/crashes" | wc -l)
    [ "$crashes" -eq 0 ] || status=1
    printf '%-20s %12s %8s %8s %8s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
done
exit $status
