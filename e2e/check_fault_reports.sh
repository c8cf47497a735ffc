#!/usr/bin/env bash
# Runs the fault fixture in process isolation, with a time limit and reruns,
# and in thread mode stopped by the time limit, and hands every report to
# real consumers: the JSON stream line by line, the JUnit document against
# the schema and read back by a JUnit reader library.
# Usage: check_fault_reports.sh FAULTS_PROGRAM SCHEMA
set -euo pipefail
faults=$1
schema=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ITEST_UNSTABLE=1 ASAN_OPTIONS=handle_segv=0:handle_abort=0:detect_leaks=0
# Each run starts with a fresh state for the flaky test.
run() {
  rm -f "$work/flaky.state"
  FAULTS_STATE_DIR=$work "$faults" -Zunstable-options "$@" || [[ $? -eq 101 ]]
}
isolated() { ITEST_ISOLATION=process ITEST_TEST_TIMEOUT=1 ITEST_RETRIES=1 run --test-threads 4 "$@"; }
isolated --format json --show-output >"$work/isolated.jsonl"
isolated --format junit --show-output >"$work/isolated.xml"
ITEST_TEST_TIMEOUT=1 run --test-threads 1 --format json hang::sleeps pass:: >"$work/stopped.jsonl"
ITEST_TEST_TIMEOUT=1 run --test-threads 1 --format junit hang::sleeps pass:: >"$work/stopped.xml"
# In one process a crash ends the run; the report files are completed on the way out.
ITEST_JUNIT_FILE=$work/crashed.xml ITEST_JSON_FILE=$work/crashed.jsonl \
  "$faults" --test-threads 1 crash::segfault pass::plain >/dev/null 2>&1 || true

"$here/../scripts/check-reports" --schema "$schema" \
  --json "$work/isolated.jsonl" --json "$work/stopped.jsonl" --junit "$work/isolated.xml" \
  --json "$work/crashed.jsonl"
# A stopped or crashed run counts the tests it planned, as fail-fast does, so only the schema applies.
xmllint --noout --schema "$schema" "$work/stopped.xml" "$work/crashed.xml"
jq -e . "$work/isolated.jsonl" "$work/stopped.jsonl" "$work/crashed.jsonl" >/dev/null

/usr/bin/python3 - "$work" <<'PY'
import json, sys
from junitparser import JUnitXml, Failure

work = sys.argv[1]

def cases(name):
    suite = list(JUnitXml.fromfile(f"{work}/{name}"))[0]
    return suite, {case.name: case for case in suite}

suite, isolated = cases("isolated.xml")
assert suite.tests == 12 and suite.failures == 9, (suite.tests, suite.failures)
segfault = [r for r in isolated["segfault"].result if isinstance(r, Failure)][0]
assert segfault.message.startswith("test process ended by "), segfault.message
assert "before the crash" in isolated["segfault"].system_out, isolated["segfault"].system_out
hang = [r for r in isolated["with_grandchild"].result if isinstance(r, Failure)][0]
assert hang.message == "test timed out after 1 s", hang.message
flaky = isolated["second_attempt"]
assert not flaky.result, flaky.result  # passed
raw = open(f"{work}/isolated.xml", encoding="utf-8").read()
assert raw.count("<flakyFailure ") == 1 and "first attempt fails" in raw, raw

events = [json.loads(line) for line in open(f"{work}/isolated.jsonl", encoding="utf-8")]
results = {e["name"]: e for e in events if e.get("type") == "test" and e["event"] != "started"}
assert results["flaky::second_attempt"]["event"] == "ok" and results["flaky::second_attempt"]["attempts"] == 2
assert results["crash::exit_zero"]["message"] == "test process exited with status 0 before reporting a result"
assert results["crash::exit_zero"]["attempts"] == 2
assert "attempts" not in results["pass::plain"]

suite, stopped = cases("stopped.xml")
assert suite.failures == 1 and list(stopped) == ["sleeps"], list(stopped)
print(f"isolated: {len(results)} results; stopped run: {suite.tests} counted, reports complete")
PY
