#!/usr/bin/env bash
# Runs the colour-words program inside a real terminal (a detached tmux
# session) under several terminal types and checks, from the pane's contents
# with attributes, that each word shows in its colour and the colour is reset
# after it. Exit status 77 (skipped) when tmux is not installed.
#
# Usage: terminal_colors_tmux.sh native|windows COMMAND...
# The Windows program (run through the Wine wrapper) falls back to console
# text attributes where the native one has no colours.
set -euo pipefail

build=$1
shift
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed; skipped"; exit 77; }
program=$(printf '%q ' "$@")

# One tmux server per check: a server that kill-server just ended may still
# hold its socket, and a new session on it fails ("server exited unexpectedly").
socket=""
checks=0
cleanup() { [[ -z $socket ]] || tmux -L "$socket" kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT

esc=$'\e'
failures=0

# $1: "default" (tmux's own TERM), "unset" or a terminal type; $2: "colour" or "plain".
check() {
  local term=$1 expectation=$2 run
  case $term in
    default) run=$program ;;
    unset) run="env -u TERM $program" ;;
    *) run="env TERM=$term $program" ;;
  esac
  checks=$((checks + 1))
  socket="itest-colors-$$-$checks"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 10 \
    "$run; tmux -L $socket wait-for -S shown; sleep 60"
  timeout 60 tmux -L "$socket" wait-for shown
  local pane
  pane=$(tmux -L "$socket" capture-pane -e -p)
  tmux -L "$socket" kill-server

  local colour word line expected
  for pair in 1:red 2:green 3:yellow 6:cyan; do
    colour=${pair%%:*}
    word=${pair#*:}
    line=$(grep -F "$word" <<<"$pane" || true)
    if [[ $expectation == colour ]]; then
      # The word in its colour, then an attribute change before " plain".
      expected="^${esc}\\[3${colour}m${word}${esc}\\[[0-9;]*m plain\$"
    else
      expected="^${word} plain\$"
    fi
    if ! [[ $line =~ $expected ]]; then
      echo "TERM $term: line for $word is $(printf '%q' "$line")"
      failures=$((failures + 1))
    fi
  done
}

check default colour
check xterm-256color colour
check screen colour
if [[ $build == windows ]]; then
  check no-such-terminal-type colour
  check unset colour
else
  check no-such-terminal-type plain
  check unset plain
fi

if ((failures > 0)); then
  echo "unexpected pane contents for: $program"
  exit 1
fi
echo "colours shown and reset in every terminal type"
