#!/usr/bin/env bash
# The bench's launch line for the program: the release build, reading COM names from
# the device directory pre.sh made. With TALMORIN_RECORD set it also records the
# session into the bench's temporary directory.
record=()
[[ -n ${TALMORIN_RECORD:-} ]] && record=(--record "$BENCH_TMP/session.log")
TALMORIN_DEVICE_DIR="$BENCH_TMP/devices" exec "$TALMORIN_BINARY" "${record[@]}"
