#!/usr/bin/env bash
# The Debian package: CPack makes it from the built tree, lintian finds no error or
# warning, dpkg installs it, the installed program shows its window on the offscreen
# platform, the talker and the manual page work; then the package is removed.
# It changes the machine, so it runs only in the release build and only as root.
#   package-test.sh BUILD_DIR SANITIZERS
source "$(dirname "$0")/lib.sh"
build=$1 sanitizers=$2
skipped=77
package=talmorin-terminal

if [[ -n $sanitizers ]]; then
  echo "skipped: the package is tested in the release build, not with $sanitizers"
  exit $skipped
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing the package needs root"
  exit $skipped
fi
if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true) == *installed* ]]; then
  echo "skipped: $package is installed on this machine; the test leaves it alone (dpkg -r $package to run it)"
  exit $skipped
fi

# Another apt or dpkg may hold dpkg's lock for a while; wait for it, not for a time.
dpkg_waiting_for_lock() {
  local deadline=$((SECONDS + 600)) output
  until output=$(dpkg "$@" 2>&1); do
    if [[ $output == *lock* && $SECONDS -lt $deadline ]]; then
      sleep 1
      continue
    fi
    echo "$output" >&2
    return 1
  done
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(echo "$scratch"/${package}_*.deb)
[[ -f $deb ]] || fail "cpack made no $package .deb"

lint_status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 || lint_status=$?
# lintian warns that it runs as root; that line is not about the package.
grep -v 'root privileges' "$scratch/lintian" >"$scratch/tags" || true
[[ $lint_status -eq 0 ]] || fail "lintian: $(cat "$scratch/tags")"
[[ ! -s $scratch/tags ]] || cat "$scratch/tags"

cleanups+=("dpkg_waiting_for_lock -r $package >/dev/null")
dpkg_waiting_for_lock -i "$deb" || fail "dpkg -i $deb"

# Still running when timeout stops it (124): it came up and stayed up with its window.
status=0
TALMORIN_DEVICE_DIR=$scratch/devices QT_QPA_PLATFORM=offscreen \
  timeout 5 /usr/bin/talmorin-terminal >"$scratch/program.log" 2>&1 || status=$?
[[ $status -eq 124 ]] ||
  fail "talmorin-terminal ended by itself (status $status): $(cat "$scratch/program.log")"

/usr/bin/nmea-talker --help | grep -q '^Usage: nmea-talker' || fail "nmea-talker --help"
MANWIDTH=80 man talmorin-terminal 2>/dev/null | grep -q 'serial terminal for NMEA' ||
  fail "man talmorin-terminal"

unset 'cleanups[-1]'
dpkg_waiting_for_lock -r "$package" || fail "dpkg -r $package"
[[ ! -e /usr/bin/talmorin-terminal ]] || fail "dpkg -r left /usr/bin/talmorin-terminal behind"

echo "package $(basename "$deb"): lintian clean, installs, runs, removes"
