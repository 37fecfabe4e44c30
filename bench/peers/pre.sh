#!/usr/bin/env bash
# Runs before the bench starts the program: a fresh device directory in which the
# bench's device is COM7, the port the main window opens by default.
set -euo pipefail
mkdir -p "$BENCH_TMP/devices"
ln -sfn "$BENCH_DEV" "$BENCH_TMP/devices/COM7"
