#!/bin/sh
# Plays the demo in a real window on a virtual X display, so the window back end runs in CI too.
# Usage: window_under_xvfb.sh KORVEX SCREENSHOT DATA_DIR MIN_PROGRESS [KORVEX ARGS...]; the
# arguments default to 60 frames of the demo. MIN_PROGRESS: for a race, the share of the course
# (per cent) the player's runner must have covered by the end, so a window that shows a race
# standing still fails; "-" for a scene without a race. Any error line in the log fails it.
# Exits 77 (skipped) without xvfb-run.
set -u
korvex=$1
shot=$2
data=$3
min_progress=$4
shift 4
[ $# -gt 0 ] || set -- --frames 60
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the window back end is not exercised (scripts/setup.sh installs xvfb and xauth)"
  exit 77
fi
rm -f "$shot"
out=$(xvfb-run -a "$korvex" "$@" --screenshot "$shot" --data-dir "$data" 2>&1)
status=$?
echo "$out" | grep -v '^ALSA lib'
[ $status -eq 0 ] || { echo "korvex exited with $status"; exit 1; }
# Falling back to headless would pass for the wrong reason.
if echo "$out" | grep -q 'headless'; then
  echo "korvex ran headless: no window on the virtual display"
  exit 1
fi
if echo "$out" | grep -q '^\[E\]'; then
  echo "errors in the log"
  exit 1
fi
[ -s "$shot" ] || { echo "no screenshot at $shot"; exit 1; }
if [ "$min_progress" != "-" ]; then
  progress=$(echo "$out" | sed -n 's/^race: .* the player at \([0-9.]*\) % of the course$/\1/p; s/^race: finished in .*/100/p')
  [ -n "$progress" ] || { echo "korvex reported no race"; exit 1; }
  awk -v p="$progress" -v min="$min_progress" 'BEGIN { exit !(p >= min) }' ||
    { echo "the race hardly moved: the player at $progress % of the course, less than $min_progress %"; exit 1; }
  echo "the player's runner covered $progress % of the course"
fi
echo "window frame saved to $shot"
