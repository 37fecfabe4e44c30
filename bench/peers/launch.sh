#!/usr/bin/env bash
# The bench's launch line for the program: the release build, reading COM names from
# the device directory pre.sh made.
TALMORIN_DEVICE_DIR="$BENCH_TMP/devices" exec "$TALMORIN_BINARY"
