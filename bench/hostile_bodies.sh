#!/usr/bin/env bash
# Peak memory of a service (korvex-backend) before and after bodies that would grow past the
# 1 MiB limit when read: about 1 MB of gzip that inflates to 1 GiB, and a 200 MB chunked body,
# each sent without authentication to the login endpoint. Prints the answer, the time it took
# and the service's peak resident memory (VmHWM) and resident memory (VmRSS) after each.
#   bench/hostile_bodies.sh [KORVEX_BACKEND]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
backend=${1:-$root/build/release/bin/korvex-backend}
command -v curl >/dev/null || { echo "needs curl" >&2; exit 1; }
work=$(mktemp -d)
service=
cleanup() {
  if [ -n "$service" ]; then kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
head -c 1G /dev/zero | gzip -9 >"$work/bomb.gz"
KORVEX_ADMIN_KEY=hostile-bodies-admin-key "$backend" --db "$work/db" --port 0 --log-level error >"$work/out" &
service=$!
for _ in $(seq 100); do grep -q "listening on" "$work/out" 2>/dev/null && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/out")
memory() { grep -E "VmHWM|VmRSS" "/proc/$service/status" | tr -s ' \t' ' ' | tr '\n' ' '; }
echo "started: $(memory)"
start=$(date +%s.%N)
answer=$(curl -s -m 120 -X POST --data-binary @"$work/bomb.gz" -H "Content-Encoding: gzip" \
  -H "Content-Type: application/json" -w ' [%{http_code}]' "$url/v1/login" || true)
echo "gzip body of $(stat -c %s "$work/bomb.gz") bytes (1 GiB inflated): $answer"
echo "  after $(echo "$(date +%s.%N) - $start" | bc) s: $(memory)"
start=$(date +%s.%N)
answer=$(head -c 200M /dev/zero | curl -s -m 120 -X POST -T - -H "Transfer-Encoding: chunked" \
  -H "Content-Type: application/json" -w ' [%{http_code}]' "$url/v1/login" || true)
echo "chunked body of 200 MB: $answer"
echo "  after $(echo "$(date +%s.%N) - $start" | bc) s: $(memory)"
