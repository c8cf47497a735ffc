#!/usr/bin/env bash
# A standard output that cannot be written (a full device, a pipe whose reader
# is gone) ends a run or a listing with one "error: " line and status 101,
# never with a crash or a signal death; a closed standard error moves the line to standard output.
# Usage: check_output_failures.sh PROGRAM
set -uo pipefail
program=$1
failures=0
expect() {  # description, status, stderr, wanted stderr prefix
  if [[ $2 -ne 101 || $(printf '%s' "$3" | grep -c '^error: ') -ne 1 || "$3" != "$4"* ]]; then
    printf 'FAILED %s: status %s, stderr:\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  else
    printf 'ok %s\n' "$1"
  fi
}

err=$("$program" pass::plain 2>&1 >/dev/full); expect "run into /dev/full" $? "$err" "error: an I/O error occurred while running the tests: "
err=$("$program" --list 2>&1 >/dev/full); expect "listing into /dev/full" $? "$err" "error: io error when listing tests: "

# A pipe whose read end is closed before the program starts.
closed_pipe() {
  /usr/bin/python3 - "$@" <<'PY'
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
child = subprocess.run(sys.argv[1:], stdout=write_end, stderr=subprocess.PIPE)
sys.stderr.write(child.stderr.decode())
sys.exit(child.returncode if child.returncode >= 0 else 128 - child.returncode)
PY
}
err=$(closed_pipe "$program" pass::plain 2>&1); expect "run into a closed pipe" $? "$err" "error: an I/O error occurred while running the tests: "
err=$(closed_pipe "$program" --list 2>&1); expect "listing into a closed pipe" $? "$err" "error: io error when listing tests: "
err=$(ITEST_UNSTABLE=1 closed_pipe "$program" -Zunstable-options --format json pass::plain 2>&1)
expect "JSON run into a closed pipe" $? "$err" "error: "

# Standard error closed: the error line goes to standard output.
out=$("$program" --no-such-option 2>&-); expect "error line with standard error closed" $? "$out" "error: Unrecognized option: "

printf '%d passed, %d failed\n' $((6 - failures)) "$failures"
[[ $failures -eq 0 ]]
