#!/bin/bash
# The installed-package check (installed_check.sh) leaves the machine as it
# found it, on a machine where that is put to the test: an earlier volantis
# installed, a stray /usr/bin/volantis from no package, a package that fails
# the check, one whose dpkg -i fails, one killed while it runs, and a clean
# machine. It installs and removes packages, so it runs only in a system
# made to be thrown away: .ci/run starts it in a fresh Debian system
# (scripts/fresh-debian.sh), which sets VOLANTIS_THROWAWAY_SYSTEM=1.
# usage: installed_check_test.sh PACKAGE.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "${1:?usage: installed_check_test.sh PACKAGE.deb}")
if [ "${VOLANTIS_THROWAWAY_SYSTEM:-}" != 1 ]; then
  echo "installed_check_test: it installs and removes packages named volantis; run it in a" \
    "system made to be thrown away (VOLANTIS_THROWAWAY_SYSTEM=1, as .ci/run does)" >&2
  exit 2
fi
[ "$(id -u)" -eq 0 ] || { echo "installed_check_test: needs root" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap '[[ $- != *e* ]] || echo "installed_check_test: stopped by a failed command at line $LINENO" >&2' ERR
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A package named volantis of the given version, whose /usr/bin/volantis is
# the given script; further control fields after it.
dummy() {
  local version=$1 script=$2 extra=${3:-}
  local root=$work/pkg-$version
  mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/doc/volantis"
  printf 'Package: volantis\nVersion: %s\nArchitecture: all\nMaintainer: Test <test@example.invalid>\nDescription: a stand-in for the installed check\n%s' \
    "$version" "$extra" >"$root/DEBIAN/control"
  printf '#!/bin/sh\n%s\n' "$script" >"$root/usr/bin/volantis"
  chmod 755 "$root/usr/bin/volantis"
  echo "the copy of $version" >"$root/usr/share/doc/volantis/README.$version"
  dpkg-deb --root-owner-group -b "$root" "$work/volantis_$version.deb" >/dev/null
  echo "$work/volantis_$version.deb"
}
# What dpkg knows of volantis, and every file it lists with its checksum.
state() {
  dpkg-query -W -f '${Status} ${Version}\n' volantis 2>/dev/null || echo "unknown to dpkg"
  { dpkg -L volantis 2>/dev/null || true; } | while read -r f; do
    if [ -f "$f" ]; then sha256sum "$f"; elif [ -e "$f" ]; then echo "dir $f"; else echo "missing $f"; fi
  done
}
not_installed() {
  local s
  s=$(dpkg-query -W -f '${Status}' volantis 2>/dev/null || true)
  [ -z "$s" ] || [[ $s == *not-installed* ]]
}
# The check, with its stderr kept.
check() {
  set +e
  bash "$here/installed_check.sh" "$1" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}
# The package's own files, none of which may be left.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' >"$work/files"
none_left() {
  local left=""
  while read -r p; do [ ! -e "$p" ] || left="$left $p"; done <"$work/files"
  [ -z "$left" ] || { echo "left:$left"; return 1; }
}

not_installed || { echo "installed_check_test: volantis is installed here already" >&2; exit 2; }

# 1. An earlier volantis is installed: refused in words, nothing changed.
earlier=$(dummy 0.0.1~earlier 'echo "volantis 0.0.1~earlier (the earlier copy)"')
dpkg -i "$earlier" >/dev/null
state >"$work/before"
check "$deb"
state >"$work/after"
if [ "$status" -eq 1 ] && grep -q "volantis is on this machine already (dpkg: install ok installed 0.0.1~earlier)" "$work/err" &&
  grep -q "nothing was changed" "$work/err" && cmp -s "$work/before" "$work/after" &&
  [ "$(/usr/bin/volantis 2>&1 || true)" = "volantis 0.0.1~earlier (the earlier copy)" ]; then
  pass "an earlier volantis installed: refused, and it is there as it was"
else
  fail "an earlier volantis installed: status $status, $(cat "$work/err"); $(diff "$work/before" "$work/after")"
fi
not_installed || dpkg -r volantis >/dev/null

# 2. A /usr/bin/volantis of no package (make install PREFIX=/usr): refused,
# the file kept.
echo "#!/bin/sh" >/usr/bin/volantis
sum=$(sha256sum /usr/bin/volantis)
check "$deb"
if [ "$status" -eq 1 ] && grep -q "files of the package are there already.* /usr/bin/volantis" "$work/err" &&
  [ "$(sha256sum /usr/bin/volantis)" = "$sum" ] && not_installed; then
  pass "a stray /usr/bin/volantis: refused, the file kept"
else
  fail "a stray /usr/bin/volantis: status $status, $(cat "$work/err")"
fi
rm -f /usr/bin/volantis

# 3. A package that fails the check: removed again, nothing of it left.
wrong=$(dummy 9.9 'echo "volantis 0.0 (not this one)"')
check "$wrong"
if [ "$status" -eq 1 ] && grep -q "installed volantis -V" "$work/err" && not_installed &&
  [ ! -e /usr/bin/volantis ] && [ ! -e /usr/share/doc/volantis/README.9.9 ]; then
  pass "a failing check: the package removed on the way out"
else
  fail "a failing check: status $status, $(cat "$work/err"); $(state)"
fi

# 4. dpkg -i itself fails (a dependency that no system has): the unpacked
# package removed.
unmet=$(dummy 9.8 'exit 1' 'Depends: volantis-no-such-package
')
check "$unmet"
if [ "$status" -eq 1 ] && grep -q "dpkg -i .* failed" "$work/err" && not_installed &&
  [ ! -e /usr/bin/volantis ]; then
  pass "dpkg -i failing: the unpacked package removed"
else
  fail "dpkg -i failing: status $status, $(cat "$work/err"); $(state)"
fi

# 5. Killed (TERM) while the installed program runs: removed on the way out.
started=$work/started
slow=$(dummy 9.7 "touch $started; exec sleep 60")
set +e
setsid bash "$here/installed_check.sh" "$slow" >"$work/out" 2>"$work/err" &
pid=$!
set -e
for _ in $(seq 1 300); do [ -e "$started" ] && break; sleep 0.1; done
if [ -e "$started" ]; then
  kill -TERM -- "-$pid"
  set +e
  wait "$pid"
  status=$?
  set -e
  if [ "$status" -eq 143 ] && not_installed && [ ! -e /usr/bin/volantis ]; then
    pass "TERM while it runs: the package removed on the way out (status 143)"
  else
    fail "TERM while it runs: status $status, $(cat "$work/err"); $(state)"
  fi
else
  kill -KILL -- "-$pid" 2>/dev/null || true
  fail "the slow package's program never started: $(cat "$work/err")"
fi

# 6. A clean machine: the check passes and leaves nothing.
check "$deb"
if [ "$status" -eq 0 ] && not_installed && left=$(none_left); then
  pass "a clean machine: installed, checked, removed ($(tail -n 1 "$work/out"))"
else
  fail "a clean machine: status $status, $(cat "$work/err") ${left:-}"
fi

[ "$failures" -eq 0 ] || { echo "installed_check_test: $failures failed" >&2; exit 1; }
echo "installed_check_test: all 6 cases hold"
