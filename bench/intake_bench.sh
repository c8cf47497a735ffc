#!/bin/sh
# Wall time of the intake suite (three scenarios, each seeding a home and
# starting the tool) against three bare starts of the stand-in tool, measured
# in one hyperfine run. The ratio is what the suite costs beyond the tool.
# Usage: bench/intake_bench.sh [BUILD_DIR]   (default: build/native)
set -eu

build=${1:-build/native}
suite="$build/new_alarm_intake"
pellix="$build/pellix"
for program in "$suite" "$pellix"; do
  [ -x "$program" ] || { echo "missing $program; build the native preset first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'reminder from file\n' >"$work/msg.txt"
printf 'stdin reminder body' >"$work/stdin.txt"

export ITEST_BIN_EXE_pellix="$pellix"
hyperfine --warmup 5 --min-runs 50 --export-json "$work/result.json" \
  --command-name suite "$suite" \
  --command-name 'three bare tool starts' \
  "$pellix new-alarm test-id +1h <$work/stdin.txt 2>/dev/null;
   $pellix new-alarm test-id +1h --message-file $work/msg.txt </dev/null 2>/dev/null;
   $pellix new-alarm test-id +1h -- 'C:/Program Files/Git/tqx-plan-phase 19' </dev/null 2>/dev/null || true"

python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
suite, bare = results["suite"], results["three bare tool starts"]
print(f"suite {suite * 1e3:.2f} ms, bare tool starts {bare * 1e3:.2f} ms, ratio {suite / bare:.2f}")
PY
