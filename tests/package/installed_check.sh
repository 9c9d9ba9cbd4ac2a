#!/bin/bash
# Installs the package with dpkg, runs the installed programs from /usr/bin,
# removes the package with dpkg -r and checks that nothing of it is left.
# Needs root, and changes the system: .ci/run runs it, make test does not.
# usage: installed_check.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail() { echo "installed check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i)"
work=$(mktemp -d "${TMPDIR:-/tmp}/volantis-installed-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The package's paths, directories ending in "/"; those directories that are
# not there before it are its own and must go with it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -vx / >"$work/entries"
sed 's|/$||' "$work/entries" >"$work/paths"
: >"$work/new-dirs"
while read -r d; do
  [ -e "$d" ] || echo "$d" >>"$work/new-dirs"
done < <(sed -n 's|/$||p' "$work/entries")

dpkg -i "$deb" >/dev/null || fail "dpkg -i $deb failed"
version=$(dpkg-deb -f "$deb" Version)
/usr/bin/volantis -V | grep -q "^volantis $version (" || fail "installed volantis -V"
screen=$(cd / && /usr/bin/volantis -C /usr/share/volantis/sample --print-screen F9) ||
  fail "volantis -C /usr/share/volantis/sample --print-screen F9 ended with status $?"
printf '%s\n' "$screen" | grep -q "Number of records: " || fail "no profile page: $screen"
words=$(cd "$work" && /usr/bin/volantis --print-screen "" 2>&1 >/dev/null) && fail "no database, no error"
[[ $words == *"the sample database is in /usr/share/volantis/sample: volantis -C /usr/share/volantis/sample"* ]] ||
  fail "without a database the installed browser says: $words"
/usr/bin/volantis-edition check /usr/share/volantis/sample >/dev/null || fail "installed check of the sample"
echo "installed $version: volantis -C /usr/share/volantis/sample --print-screen F9:"
printf '%s\n' "$screen"

dpkg -r volantis >/dev/null || fail "dpkg -r volantis failed"
left=""
while read -r p; do
  if [ -e "$p" ] || [ -L "$p" ]; then
    if [ ! -d "$p" ] || grep -qx "$p" "$work/new-dirs"; then left="$left $p"; fi
  fi
done <"$work/paths"
[ -z "$left" ] || fail "dpkg -r left:$left"
status=$(dpkg-query -W -f '${Status}' volantis 2>/dev/null || true)
[ -z "$status" ] || [[ $status == *not-installed* ]] || fail "after dpkg -r the package is '$status'"
echo "dpkg -r volantis: none of its $(wc -l <"$work/paths") paths left"
