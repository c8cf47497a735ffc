#!/bin/sh
# Wall time of three shards of the showcase's sleep tests run at once against
# one unsharded run of the same tests, measured in one hyperfine run. Each
# sleep test takes 300 ms and every run uses one test thread, so the shards
# share the work out: the goal is at most 0.4 x the unsharded time.
# Usage: bench/shard_bench.sh [BUILD_DIR]   (default: build/native)
set -eu

build=${1:-build/native}
showcase="$build/e2e/showcase"
[ -x "$showcase" ] || { echo "missing $showcase; build the native preset first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install -y hyperfine" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export SHOWCASE_SLEEP_A=300 SHOWCASE_SLEEP_B=300 SHOWCASE_SLEEP_C=300
run="$showcase sleep:: --test-threads 1 >/dev/null"
hyperfine --warmup 1 --min-runs 10 --export-json "$work/result.json" \
  --command-name unsharded "$run" \
  --command-name 'three shards at once' \
  "ITEST_SHARD=1/3 $run & ITEST_SHARD=2/3 $run & ITEST_SHARD=3/3 $run & wait"

python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
whole, shards = results["unsharded"], results["three shards at once"]
print(f"unsharded {whole * 1e3:.1f} ms, three shards at once {shards * 1e3:.1f} ms, ratio {shards / whole:.3f}")
PY
