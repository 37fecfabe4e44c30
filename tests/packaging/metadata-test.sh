#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass their validators, and the
# changelog and the metadata both have an entry for the project's version.
#   metadata-test.sh SOURCE_DIR VERSION
source "$(dirname "$0")/lib.sh"
packaging=$1/packaging version=$2

# desktop-file-validate exits 0 even for hints: an accepted entry prints nothing.
report=$(desktop-file-validate "$packaging/talmorin-terminal.desktop" 2>&1) ||
  fail "desktop-file-validate rejects the entry: $report"
[[ -z $report ]] || fail "desktop-file-validate says: $report"

metainfo=$(echo "$packaging"/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/appstream" 2>&1 ||
  fail "appstreamcli rejects the metadata: $(cat "$scratch/appstream")"

changelog_version=$(dpkg-parsechangelog -l "$packaging/debian/changelog" -S Version)
[[ $changelog_version == "$version" ]] ||
  fail "packaging/debian/changelog begins with $changelog_version; the project is $version: add an entry"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "$(basename "$metainfo") has no <release> for version $version"

echo "desktop entry and AppStream metadata valid, version $version everywhere"
