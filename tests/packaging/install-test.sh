#!/usr/bin/env bash
# `cmake --install` into a temporary prefix gives every file a desktop program
# brings: binaries, menu entry, the icon at each size, metadata, manual pages and
# the example recordings.
#   install-test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
build=$1 source=$2
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in talmorin-terminal nmea-talker; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is missing or not executable"
done

desktop=$prefix/share/applications/talmorin-terminal.desktop
[[ -f $desktop ]] || fail "the desktop entry is missing"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ -x $prefix/bin/${exec_line%% *} ]] || fail "the desktop entry runs '$exec_line', which is not installed"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")

for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  [[ -f $icon ]] || fail "no ${size} px icon ($icon)"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "the ${size} px icon is $(file -b "$icon")"
done

metainfo=$(find "$prefix/share/metainfo" -name '*.metainfo.xml')
[[ -n $metainfo ]] || fail "no AppStream metadata in share/metainfo"
grep -q "<launchable type=\"desktop-id\">talmorin-terminal.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch talmorin-terminal.desktop"

# Each page is gzipped and renders without a single warning.
for page in talmorin-terminal nmea-talker; do
  manual=$prefix/share/man/man1/$page.1.gz
  [[ -f $manual ]] || fail "no manual page $page(1)"
  gzip -t "$manual" || fail "$page.1.gz is not a good gzip file"
  warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man -l $page.1.gz warns: $warnings"
  MANWIDTH=80 man -l "$manual" 2>/dev/null | grep -q "EXIT STATUS" || fail "$page(1) has no EXIT STATUS"
done

doc=$prefix/share/doc/talmorin-terminal
[[ -f $doc/copyright ]] || fail "no copyright file"
gzip -t "$doc/changelog.gz" || fail "no gzipped changelog"
for recording in "$source"/tests/data/nmea/*.log "$source/tests/data/nmea/COPYING"; do
  cmp -s "$recording" "$doc/examples/$(basename "$recording")" ||
    fail "examples/$(basename "$recording") differs from the recording or is missing"
done

echo "install into a prefix: all files there"
