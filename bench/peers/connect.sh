#!/usr/bin/env bash
# Runs after the bench has started the program: presses "COM Select" and confirms
# the port dialog with OK, as a user would. There is no window manager: the pointer
# gives the focus.
set -euo pipefail
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$BENCH_PID" --name '^Talmorin Terminal$' | head -1)
# "COM Select" is 137 x 84 at (8, 86) of the window.
xdotool mousemove --sync --window "$window" 76 128 click 1
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^COM port configuration$' | head -1)
# OK is 75 x 25 at (238, 235) of the dialog; the list already shows COM7.
xdotool mousemove --sync --window "$dialog" 275 247 click 1
