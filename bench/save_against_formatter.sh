#!/bin/sh
# Our save codec against the standard .NET binary formatter (Mono's), in the same run on the
# same files: save_io writes its records, the formatter loads and saves each of them, save_io
# times its own load and save of the same records, and the ratios are printed (formatter time
# over ours; the aim is at least 5 on every file).
#   save_against_formatter.sh [BIN_DIR]     (default build/release/bin)
# Exits 77 when Mono's compiler and runtime (mcs, mono; scripts/setup.sh installs them) are absent.
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/release/bin}
for tool in mcs mono; do
  command -v $tool > /dev/null 2>&1 || { echo "$tool is not installed: no formatter to measure against"; exit 77; }
done
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# Named after the library the save stream names, so the formatter finds the classes unaided.
mcs -optimize+ -nologo -out:"$work/Korvex.exe" "$here/formatter/SaveFormatter.cs" \
  "$here/../tests/data/save/SaveClasses.cs" > "$work/mcs.txt" 2>&1 ||
  { cat "$work/mcs.txt"; exit 1; }
"$bin/save_io" --write-records "$work" || exit 1
files="levels37 fresh levels300"
args=""
for f in $files; do args="$args $work/$f.dat"; done
# shellcheck disable=SC2086
mono "$work/Korvex.exe" 9 $args > "$work/formatter.txt" || exit 1
"$bin/save_io" --benchmark_filter='BM_(Load|Save)/' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2> /dev/null > "$work/ours.csv" || exit 1

# save_io's ranges 0, 1, 2 are the files in the order written above.
awk -v files="$files" '
  BEGIN { split(files, name, " ") }
  FNR == NR { load[$1] = $2; save[$1] = $3; levels[$1] = $5; next }
  /_median"/ {
    gsub(/"/, "", $1); split($1, part, "/"); range = part[2]; sub(/_median/, "", range)
    file = name[range + 1] ".dat"
    if (part[1] == "BM_Load") ours_load[file] = $3; else ours_save[file] = $3
  }
  END {
    printf "%-15s %7s %12s %12s %7s %12s %12s %7s\n", "file", "levels", "load ours", "formatter", "ratio",
           "save ours", "formatter", "ratio"
    for (i = 1; i <= 3; ++i) {
      f = name[i] ".dat"
      printf "%-15s %7d %9.2f us %9.2f us %7.1f %9.2f us %9.2f us %7.1f\n", f, levels[f], ours_load[f], load[f],
             load[f] / ours_load[f], ours_save[f], save[f], save[f] / ours_save[f]
    }
  }' "$work/formatter.txt" FS=, "$work/ours.csv"
