#!/bin/sh
# The game as started from the command line with no scene: a first start goes through the loader
# to the first course, a start after the tutorials to the main menu, and each start finds the
# save the one before left. Any error line fails it.
# Usage: first_start_cli.sh BIN_DIR WORK_DIR
set -u
bin=$1
work=$2
data=$work/data
rm -rf "$work"
mkdir -p "$work"

run() {
  out=$("$bin/korvex" --headless --frames 90 --data-dir "$data" 2>&1)
  status=$?
  echo "$out" | grep -v '^ALSA lib' > "$work/last.log"
  [ $status -eq 0 ] || { cat "$work/last.log"; echo "korvex exited with $status"; exit 1; }
  if grep -q '^\[E\]' "$work/last.log"; then cat "$work/last.log"; echo "errors in the log"; exit 1; fi
  sed -n 's/^scene: //p' "$work/last.log"
}
sessions() {
  "$bin/korvex-save" dump "$data/save.dat" | sed -n 's/^ *"sessionCount": \([0-9]*\).*/\1/p'
}

scene=$(run) || { echo "$scene"; exit 1; }
[ "$scene" = "Level 1" ] || { echo "first start ended in \"$scene\", not the first course"; exit 1; }
[ "$(sessions)" = "1" ] || { echo "the first start left no save with one session"; exit 1; }

# What finishing the two tutorial courses leaves in the preferences.
sed -i 's#</map>#    <int name="PlayedTutorial" value="1" />\n    <int name="PlayedTutorial2" value="1" />\n</map>#' "$data/prefs.xml"
scene=$(run) || { echo "$scene"; exit 1; }
[ "$scene" = "Main Menu" ] || { echo "a start after the tutorials ended in \"$scene\", not the main menu"; exit 1; }
[ "$(sessions)" = "2" ] || { echo "the second start did not find the first one's save"; exit 1; }
grep -q '<int name="Sessions" value="2"' "$data/prefs.xml" || { echo "the start count was not kept"; exit 1; }
echo "first start: the first course; next start: the main menu, save found"
