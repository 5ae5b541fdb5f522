#!/usr/bin/env bash
# Plain durable statistic updates of the service against Redis with appendfsync always, on this
# machine, side by side: the same 64 clients send the same updates (a better value each time, so
# each is a write) to both, in alternating rounds, and the rates and their ratio are printed.
#   bench/durable_writes_vs_redis.sh [BUILD_DIR] [SECONDS]
# Needs redis-server (scripts/setup.sh --bench); without it there is nothing to compare with.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-20}
load=$build/bin/korvex-backend-load
if ! command -v redis-server >/dev/null || ! command -v redis-cli >/dev/null; then
  echo "redis-server and redis-cli are not installed (scripts/setup.sh --bench): nothing to compare with" >&2
  exit 0
fi
work=$(mktemp -d)
redis=
cleanup() {
  if [ -n "$redis" ]; then kill "$redis" 2>/dev/null || true; wait "$redis" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  redis-server --port "$port" --bind 127.0.0.1 --dir "$work" --appendonly yes --appendfsync always \
    --save "" --logfile "$work/redis.log" &
  redis=$!
  for _ in $(seq 50); do
    redis-cli -p "$port" ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  if redis-cli -p "$port" ping >/dev/null 2>&1; then break; fi
  kill "$redis" 2>/dev/null || true
  wait "$redis" 2>/dev/null || true
  redis=
done
[ -n "$redis" ] || { echo "redis-server did not start" >&2; exit 1; }
echo "redis-server $(redis-server --version | sed 's/.*v=\([^ ]*\).*/\1/') on port $port: appendonly $(redis-cli -p "$port" config get appendonly | tail -1), appendfsync $(redis-cli -p "$port" config get appendfsync | tail -1)"
# The test content has a statistic without run checks ("Races Won"); the shipped one has only the
# checked daily challenge.
"$load" load --players 0 --clients 64 --phases statistic --seconds "$seconds" --requests 100000000 \
  --content "$root/tests/backend/data/content" --redis-port "$port"
