#!/usr/bin/env bash
# Runs the showcase with the machine-readable formats and hands the reports to
# real consumers: a JSON parser, the JUnit schema and a JUnit reader library.
# Usage: check_showcase_reports.sh SHOWCASE_PROGRAM SCHEMA
set -euo pipefail
showcase=$1
schema=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ITEST_UNSTABLE=1
run() { "$showcase" -Zunstable-options "$@" || [[ $? -eq 101 ]]; }
run --format json --show-output --test-threads 2 >"$work/run.jsonl"
run --format json --list >"$work/list.jsonl"
run --format json --shuffle-seed 7 pass:: >"$work/shuffled.jsonl"
run --format junit --show-output >"$work/run.xml"
# The report file, in the form CI tools read: a test that takes 200 ms among them.
SHOWCASE_SLEEP_A=200 ITEST_JUNIT_FILE=$work/file.xml run --test-threads 2 >/dev/null

"$here/../scripts/check-reports" --schema "$schema" \
  --json "$work/run.jsonl" --json "$work/list.jsonl" --json "$work/shuffled.jsonl" --junit "$work/run.xml" \
  --junit "$work/file.xml"
# Every line, parsed by jq as well.
jq -e . "$work/run.jsonl" "$work/list.jsonl" >/dev/null

/usr/bin/python3 - "$work/run.xml" "$work/run.jsonl" <<'PY'
import json, sys
from junitparser import JUnitXml, Failure

xml = JUnitXml.fromfile(sys.argv[1])
suites = list(xml) if hasattr(xml, "__iter__") else [xml]
suite = [s for s in suites][0]
end = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")][-1]
assert suite.failures == end["failed"], (suite.failures, end)
assert suite.tests == end["passed"] + end["failed"] + end["ignored"] + end["measured"], (suite.tests, end)
assert suite.skipped == end["ignored"], (suite.skipped, end)
cases = {f"{case.classname}::{case.name}": case for case in suite}
panic = cases["fail::panic"]
assert any(isinstance(r, Failure) for r in panic.result), panic.result
assert "about to fail\nthe check failed" in "\n".join(
    line for line in (panic.system_out or "").splitlines() if line in ("about to fail", "the check failed")), panic.system_out
wrong = cases["panic::message_wrong"]
assert wrong.result[0].message.startswith("panic did not contain expected string\n"), wrong.result[0].message
assert cases["pass::prints"].system_out == "to stdout\nto stderr\n", repr(cases["pass::prints"].system_out)
assert "names::quote\"back\\slash\ttab" in cases, sorted(cases)
print(f"junitparser: {suite.tests} tests, {suite.failures} failures, {suite.skipped} skipped read back")
PY

/usr/bin/python3 - "$work/file.xml" <<'PY'
import re, sys
from junitparser import JUnitXml, Failure, Skipped

suite = list(JUnitXml.fromfile(sys.argv[1]))[0]
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", suite.timestamp), suite.timestamp
assert suite.hostname and suite.time >= 0.2, (suite.hostname, suite.time)
cases = {f"{case.classname}::{case.name}": case for case in suite}
assert cases["sleep::a"].time >= 0.2, cases["sleep::a"].time
panic = [r for r in cases["fail::panic"].result if isinstance(r, Failure)][0]
assert panic.message == "the check failed", panic.message
assert re.match(r"thread 'fail::panic' \(\d+\) panicked at e2e/fixtures/showcase\.cpp:\d+:\d+:\nthe check failed", panic.text), panic.text
wrong = [r for r in cases["panic::message_wrong"].result if isinstance(r, Failure)][0]
assert wrong.message == "panic did not contain expected string", wrong.message
assert "a big boom happened" in wrong.text, wrong.text
skipped = [r for r in cases["ignored::with_message"].result if isinstance(r, Skipped)][0]
assert skipped.message == 'needs "network"', skipped.message
assert len([c for c in suite if any(isinstance(r, Skipped) for r in c.result)]) == suite.skipped
# Every kind is classed by its module path; a doctest keeps its own form.
assert "kinds::integration" in cases and "kinds::unknown" in cases, sorted(cases)
assert "doc_example.cpp::widget (line 12)" in cases, sorted(cases)
print(f"junitparser: the report file's {suite.tests} tests read back with durations, reasons and classes")
PY
