#!/usr/bin/env bash
# Runs the Bazel example for real, offline: copies this folder and the built
# programs into WORK, runs `bazel test` with three shards per test, and checks
# that every shard's test.xml is our JUnit document (schema-valid, the shards'
# test cases together being every selected test exactly once), that the
# engine's test filter reaches the program, and that a
# failing test fails `bazel test` with our failure section in its test.log.
# Bazel's output root stays inside WORK, so nothing outside it is touched.
# Usage: run_bazel_example.sh WORK SHOWCASE INTAKE_SUITE PELLIX SCHEMA
set -euo pipefail
mkdir -p "$1"
work=$(realpath "$1") showcase=$(realpath "$2") intake=$(realpath "$3") pellix=$(realpath "$4")
schema=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)

command -v bazel >/dev/null || { echo "bazel is not installed (scripts/install-deps installs it)" >&2; exit 1; }
workspace="$work/workspace"
rm -rf "$workspace"
cp -R "$here" "$workspace"
rm -f "$workspace/run_bazel_example.sh"
mkdir "$workspace/bin"
cp "$showcase" "$workspace/bin/showcase"
cp "$intake" "$workspace/bin/new_alarm_intake"
cp "$pellix" "$workspace/bin/pellix"
cd "$workspace"

# --batch: no server outlives the run. The user's rc file is not read; the
# system one (Debian's install base and JDK) is, minus its sandbox debugging,
# which would fill every test.log.
bazel() {
  command bazel --batch --nohome_rc --output_user_root="$work/root" "$@" \
    --color=no --curses=no --noshow_progress --nosandbox_debug --nocache_test_results
}

bazel test //... --test_output=errors

# The test cases that an unsharded run of the same program writes to its
# report file (the showcase with the arguments its BUILD rule gives).
ITEST_JUNIT_FILE="$work/showcase_unsharded.xml" "$showcase" \
  $(sed -n '/name = "showcase",/,/shard_count/p' BUILD | sed -n 's/^ *"\(.*\)",$/\1/p') >/dev/null
ITEST_JUNIT_FILE="$work/intake_unsharded.xml" ITEST_BIN_EXE_pellix="$pellix" "$intake" >/dev/null

check_shards() {  # TARGET UNSHARDED_XML PROGRAM_NAME
  local target=$1 unsharded=$2 program=$3 shard
  for shard in bazel-testlogs/"$target"/shard_*_of_3/test.xml; do
    xmllint --noout --schema "$schema" "$shard"
  done
  /usr/bin/python3 - "$program" "$unsharded" bazel-testlogs/"$target"/shard_*_of_3/test.xml <<'PY'
import sys
import xml.etree.ElementTree as ET
from collections import Counter

def cases(path):
    root = ET.parse(path).getroot()
    suites = root.findall("testsuite")
    # One suite, named after the program.
    assert [s.get("name") for s in suites] == [sys.argv[1]], (path, "not our JUnit document")
    return Counter((c.get("classname"), c.get("name")) for c in suites[0].findall("testcase"))

expected = cases(sys.argv[2])
shards = [cases(path) for path in sys.argv[3:]]
assert len(shards) == 3, sys.argv[3:]
union = sum(shards, Counter())
assert union == expected, (union, expected)
assert all(n == 1 for n in union.values()), union
print(f"{len(expected)} test cases, shards of {[sum(s.values()) for s in shards]}, each exactly once")
PY
}
check_shards showcase "$work/showcase_unsharded.xml" showcase
check_shards intake "$work/intake_unsharded.xml" new_alarm_intake

# Bazel's --test_filter reaches a program whose command line has no filter:
# the shards together ran one test.
bazel test //:intake --test_filter=stdin --test_output=errors
grep -ho '<testcase [^>]*>' bazel-testlogs/intake/shard_*_of_3/test.xml >"$work/filtered_cases"
[[ $(cat "$work/filtered_cases") == '<testcase classname="integration" name="stdin_body_accepted" time="'*'"/>' ]] ||
  { echo "--test_filter=stdin ran: $(cat "$work/filtered_cases")" >&2; exit 1; }

# A failing test fails `bazel test`; its shard's log holds our failure section.
status=0
bazel test //:showcase_failing --test_output=errors >"$work/failing.out" 2>&1 || status=$?
if [[ $status -ne 3 ]]; then  # 3: built, but some tests failed
  cat "$work/failing.out" >&2
  echo "bazel test ended with $status for a failing test, not 3" >&2
  exit 1
fi
log=$(grep -l -- '^---- fail::panic stdout ----$' bazel-testlogs/showcase_failing/shard_*_of_2/test.log)
grep -q '^test result: FAILED. 0 passed; 1 failed;' "$log"
grep -q 'failures="1"' "$(dirname "$log")/test.xml"
xmllint --noout --schema "$schema" "$(dirname "$log")/test.xml"
echo "bazel example: sharded tests pass, a failing test fails with our report in $log"
