#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all are present.
#   scripts/setup.sh [--bench]
set -euo pipefail
packages=(
  g++ cmake make pkg-config clang-format
  libbox2d-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev libfreetype-dev
  nlohmann-json3-dev libpugixml-dev libcpp-httplib-dev libsqlite3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  fonts-dejavu-core
  xvfb xauth
  mono-mcs mono-runtime
)
# Optional, with --bench: Redis, the anchor bench/durable_writes_vs_redis.sh measures against.
if [ "${1:-}" = "--bench" ]; then
  packages+=(redis-server redis-tools)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
