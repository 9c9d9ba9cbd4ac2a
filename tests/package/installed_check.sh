#!/bin/bash
# Installs the package with dpkg, runs the installed programs from /usr/bin,
# removes the package with dpkg -r and checks that nothing of it is left.
# Needs root, and changes the system: .ci/run runs it, make test does not.
#
# It leaves the machine as it found it. Where volantis is installed already
# (in any state dpkg knows), or any file of the package is there already
# (make install PREFIX=/usr, a copy by hand), it refuses in words and
# changes nothing; once it has installed the package it removes it again
# on every way out: a failed check, an error, Ctrl-C, TERM or HUP.
# usage: installed_check.sh PACKAGE.deb
set -euo pipefail
deb=${1:?usage: installed_check.sh PACKAGE.deb}
fail() { echo "installed check: $*" >&2; exit 1; }
refuse() {
  echo "installed check: $*; it installs and removes volantis with dpkg, so it runs only" \
    "where volantis is not installed: nothing was changed" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i)"
[ -f "$deb" ] || fail "$deb: no such package file"
work=$(mktemp -d "${TMPDIR:-/tmp}/volantis-installed-XXXXXX")
installed=0
# Every way out: the package this check installed goes again, then the
# temporary files. A signal ends the script through this trap too.
finish() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [ "$installed" -eq 1 ]; then
    dpkg -r volantis >/dev/null 2>&1 ||
      echo "installed check: dpkg -r volantis failed on the way out; remove it by hand" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

status=$(dpkg-query -W -f '${Status} ${Version}' volantis 2>/dev/null || true)
case $status in
  "" | "unknown ok not-installed "* | "deinstall ok not-installed "* | "purge ok not-installed "*) ;;
  *) refuse "volantis is on this machine already (dpkg: ${status})" ;;
esac
# The package's paths, directories ending in "/"; those directories that are
# not there before it are its own and must go with it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -vx / >"$work/entries"
sed 's|/$||' "$work/entries" >"$work/paths"
: >"$work/new-dirs"
while read -r d; do
  [ -e "$d" ] || echo "$d" >>"$work/new-dirs"
done < <(sed -n 's|/$||p' "$work/entries")
present=""
while read -r p; do
  if [ -e "$p" ] || [ -L "$p" ]; then present="$present $p"; fi
done < <(grep -v '/$' "$work/entries")
[ -z "$present" ] || refuse "files of the package are there already, from no package of this check:$present"

installed=1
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
installed=0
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
