#!/usr/bin/env bash
# Writes the HTML report of the showcase, of the fault fixture (in isolation
# with a crash, a timeout and a flaky test; and in one process ended by a
# crash) and of the hostile-names fixture, each with the JSON event stream of
# the same run, and of four thousand tests in one thread with a few failures
# among them, and checks every page in the system Chromium and Firefox. With
# the run history, also the page of the last of a few recorded runs of the
# history fixture, and of the showcase's benchmarks against a baseline run.
# Screenshots are left in OUT_DIR for a person to look at.
#
# Usage: check_html_reports.sh OUT_DIR SHOWCASE FAULTS HOSTILE CROWDED HISTORY [EMULATOR...]
#   HISTORY: the history fixture, or - in a build without the run history.
#   EMULATOR: the command that starts the programs: Wine's wrapper for the
#   Windows build, whose programs then see this machine's / as drive Z:.
set -euo pipefail
out=$1 showcase=$2 faults=$3 hostile=$4 crowded=$5 history=$6
shift 6
emulator=("$@")
prefix=""
if [[ ${#emulator[@]} -gt 0 ]]; then prefix="Z:"; fi
here=$(cd "$(dirname "$0")" && pwd)
chromium=$(command -v chromium || command -v chromium-browser || true)
firefox=$(command -v firefox-esr || command -v firefox || true)
if [[ -z $chromium || -z $firefox ]]; then
  echo "chromium and firefox-esr must both be installed (scripts/install-deps installs them)" >&2
  exit 1
fi

# The pinned Node packages, installed from the lock file once per lock.
node_dir=$out/node
mkdir -p "$node_dir"
cp "$here/package.json" "$here/package-lock.json" "$here/"*.mjs "$node_dir/"
if ! cmp -s "$node_dir/package-lock.json" "$node_dir/node_modules/.itest-installed-lock"; then
  (cd "$node_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp "$node_dir/package-lock.json" "$node_dir/node_modules/.itest-installed-lock"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ITEST_UNSTABLE=1 ASAN_OPTIONS=handle_segv=0:handle_abort=0:detect_leaks=0

# Runs PROGRAM writing NAME.html and NAME.jsonl; a failing run is expected.
report() {
  local name=$1 program=$2
  shift 2
  ITEST_HTML_FILE=$prefix$work/$name.html ITEST_JSON_FILE=$prefix$work/$name.jsonl \
    "${emulator[@]}" "$program" "$@" >"$work/$name.out" 2>&1 || true
  if [[ ! -s $work/$name.html ]]; then
    echo "$name: no HTML report was written" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
}
report showcase "$showcase" -Zunstable-options --show-output --report-time --test-threads 2
FAULTS_STATE_DIR=$prefix$work ITEST_ISOLATION=process ITEST_TEST_TIMEOUT=1 ITEST_RETRIES=1 \
  report faults-isolated "$faults" --test-threads 4 --show-output
report faults-crashed "$faults" --test-threads 1 crash::segfault pass::plain
report hostile "$hostile" --test-threads 2
report hostile-bench "$hostile" --bench
report crowded "$crowded" --test-threads 1
pages=(showcase faults-isolated faults-crashed hostile hostile-bench crowded)
declare -A expected=()

if [[ $history != - ]]; then
  # Five runs: `flaky::alternating` fails in the first, third and fifth, gamma in the first, delta
  # in the fourth, the one run labelled v2. The page of the fifth shows them.
  recorded() {
    ITEST_HISTORY=$prefix$work/history.db HISTORY_STATE=$prefix$work "$@" >/dev/null 2>&1 || true
  }
  recorded env ITEST_RUN_LABEL=v1 HISTORY_FAIL=gamma "${emulator[@]}" "$history"
  recorded env ITEST_RUN_LABEL=v1 "${emulator[@]}" "$history"
  recorded env ITEST_RUN_LABEL=v1 "${emulator[@]}" "$history"
  recorded env ITEST_RUN_LABEL=v2 HISTORY_FAIL=delta "${emulator[@]}" "$history"
  ITEST_HISTORY=$prefix$work/history.db HISTORY_STATE=$prefix$work ITEST_RUN_LABEL=v1 \
    report history "$history" --test-threads 1
  expected[history]='{"strips":{"flaky::alternating":"fpfpf","gamma":"fpppp","delta":"pppfp","alpha":"ppppp"},
    "flaky":[["flaky::alternating","v1",3,4],["gamma","v1",1,4]]}'
  # The benchmarks once under the label `base`, then against it.
  recorded env ITEST_RUN_LABEL=base "${emulator[@]}" "$showcase" --bench bench::arithmetic bench::copy_64k
  ITEST_HISTORY=$prefix$work/history.db ITEST_RUN_LABEL=now ITEST_BENCH_BASELINE=base \
    report history-bench "$showcase" --bench bench::arithmetic bench::copy_64k
  expected[history-bench]='{"compared":["bench::arithmetic","bench::copy_64k"],"flaky":[]}'
  pages+=(history history-bench)
fi

for name in "${pages[@]}"; do
  with_history=()
  if [[ -n ${expected[$name]:-} ]]; then with_history=(--history "${expected[$name]}"); fi
  node "$node_dir/check_html_report.mjs" "$chromium" "$work/$name.html" "$work/$name.jsonl" \
    "$out/$name.png" --measure "${with_history[@]}"
  node "$node_dir/check_html_report.mjs" "$firefox" "$work/$name.html" "$work/$name.jsonl" \
    "$out/$name-firefox.png" "${with_history[@]}"
done
