#!/usr/bin/env python3
"""The progress line seen through a pseudo-terminal: the showcase's sleep tests
run with standard error (and, in one case, standard output too) on a terminal.
Checks what a terminal would show: the line while tests run, report lines
intact, nothing left of the line at the end; and no line where it must not be.
Usage: progress_line_pty.py SHOWCASE"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile

SHOWCASE = sys.argv[1]
SLEEPS = {"SHOWCASE_SLEEP_A": "700", "SHOWCASE_SLEEP_B": "500", "SHOWCASE_SLEEP_C": "300"}
failures = []


def run(args, extra_env=None, stdout_on_terminal=False):
    """Runs the showcase with stderr on a new terminal; returns (terminal bytes, stdout bytes, status)."""
    leader, follower = pty.openpty()
    env = {key: value for key, value in os.environ.items() if key != "ITEST_PROGRESS"}
    env.update({**SLEEPS, **(extra_env or {})})
    process = subprocess.Popen([SHOWCASE, *args], env=env, stdin=subprocess.DEVNULL, stderr=follower,
                               stdout=follower if stdout_on_terminal else subprocess.PIPE)
    os.close(follower)
    seen = b""
    while True:
        ready, _, _ = select.select([leader], [], [], 60)
        if not ready:
            process.kill()
            failures.append(f"{args}: no end within 60 s")
            break
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the terminal's last writer has gone
            break
        if not chunk:
            break
        seen += chunk
    out = b"" if stdout_on_terminal else process.stdout.read()
    status = process.wait()
    os.close(leader)
    return seen.decode(errors="replace"), out.decode(errors="replace"), status


def screen(text):
    """The lines a terminal shows for `text`: a carriage return goes back to the line's start,
    later characters overwrite earlier ones; trailing spaces dropped."""
    lines, line, column = [], [], 0
    for c in text:
        if c == "\r":
            column = 0
        elif c == "\n":
            lines.append("".join(line).rstrip())
            line, column = [], 0
        else:
            if column < len(line):
                line[column] = c
            else:
                line.append(c)
            column += 1
    lines.append("".join(line).rstrip())
    return lines


def expect(condition, what, shown):
    if not condition:
        failures.append(f"{what}\n--- seen:\n{shown!r}")


# Standard error alone on the terminal: the line comes and goes; standard output keeps its bytes.
terminal, out, status = run(["sleep::", "--test-threads", "3"])
expect(status == 0, "the run passes", out)
expect("\r[0/3] running: sleep::" in terminal, "the line shows the tests running", terminal)
expect(screen(terminal) == [""], "nothing is left of the line at the end", terminal)
expect("\r" not in out and "running:" not in out, "standard output has no trace of the line", out)

# Both on one terminal, report lines written whole: every report line is intact, the line gone.
terminal, _, status = run(["sleep::", "--test-threads", "3", "--color", "never"], stdout_on_terminal=True)
shown = screen(terminal.replace("\r\n", "\n"))
tests = [line for line in shown if line.startswith("test sleep::")]
expect(sorted(tests) == [f"test sleep::{t} ... ok" for t in "abc"], "report lines intact", shown)
expect("running:" in terminal, "the line was drawn between report lines", terminal)
expect(not any("running:" in line for line in shown), "nothing of the line is left on screen", shown)

# With the run history, the line estimates the time left from the tests' recorded times.
with tempfile.TemporaryDirectory() as folder:
    history = {"ITEST_HISTORY": os.path.join(folder, "history.db")}
    recorded = subprocess.run([SHOWCASE, "sleep::"], env={**os.environ, **SLEEPS, **history},
                              capture_output=True)
    if b"not available in this build" not in recorded.stderr:
        terminal, _, status = run(["sleep::", "--test-threads", "3"], history)
        expect(status == 0 and re.search(r"\[0/3, about [0-9]+ s left\] running:", terminal),
               "the line estimates the time left", terminal)

# No line: asked not to, or a report that leaves a line open on the same terminal.
for args, env, together in [
    (["sleep::", "--test-threads", "3"], {"ITEST_PROGRESS": "0"}, False),
    (["sleep::", "--test-threads", "1"], None, True),
    (["sleep::", "--test-threads", "3", "--format", "terse"], None, True),
]:
    terminal, _, _ = run(args, env, stdout_on_terminal=together)
    expect("running:" not in terminal, f"no line for {args} {env}", terminal)

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("progress line: all checks passed")
