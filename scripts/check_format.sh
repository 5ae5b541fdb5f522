#!/usr/bin/env bash
# Fails naming every C++ file of ours that .clang-format would lay out differently; exits 77
# (the test's skip code) where clang-format is not installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" > /dev/null; then
  echo "clang-format is not installed (scripts/setup.sh installs it): layout not checked"
  exit 77
fi
cd "$root"
# Our own sources only: build trees are left alone, and so are the layering check's fixture trees,
# whose odd include lists are what that check is tested on.
find src tests tools bench fuzz backend -path tests/layering -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -n 40 -P "$(nproc)" "$format" --style=file --dry-run -Werror
