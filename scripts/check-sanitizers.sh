#!/bin/sh
# Sanitizer runs before a submission that touches the code they cover (CI keeps to the release
# run):
#   asan  the debug preset (AddressSanitizer + UndefinedBehaviorSanitizer), the whole suite;
#   tsan  a ThreadSanitizer build of what runs on several threads: the backend and its tests
#         and a minute's soak, the online client, the progress map's parallel build and the
#         batch simulation.
# Usage: scripts/check-sanitizers.sh [asan|tsan|all]   (JOBS=8 by default)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
what=${1:-all}
jobs=${JOBS:-8}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
status=0

run() {
    echo "== $*"
    "$@" || { echo "FAILED: $*"; status=1; }
}

if [ "$what" = asan ] || [ "$what" = all ]; then
    run cmake --preset debug
    run cmake --build --preset debug -j"$jobs"
    run ctest --preset debug -j"$jobs"
fi

if [ "$what" = tsan ] || [ "$what" = all ]; then
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
    run cmake --preset tsan
    run cmake --build --preset tsan -j"$jobs" --target backend_tests online_tests game_tests korvex-sim korvex-backend \
        korvex-backend-load
    bin=build/tsan/bin
    run "$bin/backend_tests"
    run "$bin/online_tests"
    run "$bin/game_tests" --gtest_filter='MapProgress*:RaceShippedCourses.*AtOnce*:RaceShippedCourses.ABatch*'
    run sh tests/tools/sim_batch_cli.sh "$bin" build/tsan/sim_batch_cli
    # The service under every kind of call from many clients at once; its memory is not judged
    # here, as ThreadSanitizer's own grows with the history it keeps.
    run "$bin/korvex-backend-load" soak --minutes 1 --period 20 --clients 32 --allowed-growth 100000
fi

[ $status -eq 0 ] && echo "sanitizers: clean" || echo "sanitizers: FAILED"
exit $status
