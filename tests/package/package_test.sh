#!/bin/bash
# The Debian package as make deb makes it: its name and fields, its files
# against the install rules, lintian, and the programs run from the package
# unpacked into a temporary root (versions, the sample edition, the
# profile page, the completion).
# usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR [JOBS]
set -euo pipefail
top=$1
build=$2
jobs=${3:-4}
if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is missing (a system without Debian's dpkg cannot make the package)"
  exit 77
fi
for tool in dpkg-shlibdeps dpkg-buildflags file lintian; do
  command -v "$tool" >/dev/null || { echo "package test: $tool is missing (make deps installs it)" >&2; exit 1; }
done
fail() { echo "package test: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/volantis-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

deb=$("$top/scripts/make-deb.sh" "$build" "$jobs" | tail -n 1) || fail "make-deb.sh failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$deb" = "$(cd "$build" && pwd)/volantis_${version}_${arch}.deb" ] || fail "the package is $deb"
[ "$(dpkg-deb -f "$deb" Package)" = volantis ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
# The edition tool loads the C and C++ runtime; a static browser reads the
# terminfo database.
for d in libc6 libstdc++6; do
  [[ ", $depends" == *", $d "* ]] || fail "Depends lacks $d: $depends"
done
if file -L "$build/volantis" | grep -q 'statically linked'; then
  [[ $depends == *"ncurses-base (>= "* ]] || fail "Depends lacks ncurses-base: $depends"
fi

# The files are those the install rules install, in the policy's places.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
(cd "$stage" && find . ! -type d | sort) >"$work/installed"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$work/packaged"
diff -u "$work/installed" "$work/packaged" >&2 || fail "the package's files differ from the install rules"
for f in bin/volantis bin/volantis-edition \
         share/man/man1/volantis.1.gz share/man/man1/volantis-edition.1.gz \
         share/volantis/sample/VDB.CDB share/volantis/sample/VDB.RP share/volantis/sample/VDB.KP \
         share/volantis/sample/VDB.NP share/volantis/sample/VDB.TBL \
         share/volantis/sample/sample.ved share/doc/volantis/README \
         share/doc/volantis/copyright share/doc/volantis/changelog.Debian.gz \
         share/bash-completion/completions/volantis \
         share/bash-completion/completions/volantis-edition; do
  grep -qx "./usr/$f" "$work/packaged" || fail "the package has no /usr/$f"
done

# lintian, with its informational tags: any tag that is not overridden (with
# its reason, packaging/lintian-overrides) fails; what it says is shown
# either way.
set +e
lintian_out=$(lintian -I --fail-on error,warning,info "$deb" 2>&1)
lintian_status=$?
set -e
lintian_out=$(printf '%s\n' "$lintian_out" | grep -v '^running with root privileges' || true)
[ "$lintian_status" -eq 0 ] && [ -z "$lintian_out" ] ||
  fail "lintian -I (status $lintian_status): $lintian_out"
echo "lintian: ${lintian_out:-no tags}"

root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
sample=$root/usr/share/volantis/sample
cd "$work"
"$bin/volantis" -V | grep -q "^volantis $version (" || fail "volantis -V: $("$bin/volantis" -V)"
"$bin/volantis-edition" -V | grep -q "^volantis-edition $version" ||
  fail "volantis-edition -V: $("$bin/volantis-edition" -V)"
for page in volantis volantis-edition; do
  # sed reads to the end: head would leave gzip writing into a closed pipe
  # (a page of more than 32 kB is written in two pieces), which pipefail
  # turns into a silent failure.
  head=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | sed -n 1p)
  [[ $head == *"\"volantis $version\""* ]] || fail "$page.1 shows another version: $head"
done
[ "$(gzip -dc "$root/usr/share/doc/volantis/changelog.Debian.gz" | sed -n 1p)" = \
  "volantis ($version) unstable; urgency=medium" ] || fail "the changelog's entry is not $version"

info=$("$bin/volantis-edition" info "$sample") || fail "volantis-edition info: $info"
printf '%s\n' "$info" | grep -q "^file contents:    agree with VDB.TBL (sizes and CRC-32s" || fail "info: $info"
items=$(printf '%s\n' "$info" | sed -n 's/^items: *//p')
screen=$("$bin/volantis" -C "$sample" --print-screen F9) || fail "volantis --print-screen F9: $screen"
[ "$(printf '%s\n' "$screen" | wc -l)" -eq 25 ] || fail "the profile is not 25 lines: $screen"
printf '%s\n' "$screen" | grep -q "Number of records: $items " ||
  fail "the profile does not show the $items items: $screen"
# Where there is no edition, the browser names the one it came with.
mkdir "$work/empty"
words=$(cd "$work/empty" && "$bin/volantis" --print-screen "" 2>&1 >/dev/null) && fail "no database, no error"
real=$(cd "$sample" && pwd -P)
[[ $words == *"the sample database is in $real: volantis -C $real"* ]] ||
  fail "without a database: $words"

# The completion offers what the tool's usage lines name.
usage=$("$bin/volantis-edition" --help | sed -n '/^Usage:/,/^$/p')
commands=$(printf '%s\n' "$usage" | sed -n 's/^[A-Za-z: ]* volantis-edition \([a-z][a-z-]*\).*/\1/p' | tr '\n' ' ')
formats=$(printf '%s\n' "$usage" | sed -n 's/.*\[--format \([a-z0-9|]*\)\].*/\1/p' | head -n 1 | tr '|' ' ')
completions() {
  bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _volantis_edition; printf "%s " "${COMPREPLY[@]}"' complete \
    "$root/usr/share/bash-completion/completions/volantis-edition" "$@"
}
got=$(completions volantis-edition "")
[ "$got" = "$commands" ] || fail "'volantis-edition ' completes to '$got', not '$commands'"
got=$(completions volantis-edition export "$sample" --format "")
[ "$got" = "$formats " ] || fail "'export DIR --format ' completes to '$got', not '$formats '"
got=$(cd "$root/usr/share/volantis" && completions volantis-edition check "")
[ "$got" = "sample " ] || fail "'check ' completes to '$got', not the directory 'sample '"
# The browser's completion offers the options its --help lists.
options=$("$bin/volantis" --help | grep '^  -' | grep -oE '(^|[ ,])--?[A-Za-z][a-z-]*' |
  tr -d ' ,' | sort | tr '\n' ' ')
got=$(bash --norc --noprofile -c 'source "$1"; COMP_WORDS=(volantis -); COMP_CWORD=1; _volantis
  printf "%s\n" "${COMPREPLY[@]}"' complete "$root/usr/share/bash-completion/completions/volantis" |
  sort | tr '\n' ' ')
[ "$got" = "$options" ] || fail "'volantis -' completes to '$got', not '$options'"
echo "package $deb: $(stat -c %s "$deb") bytes, $(wc -l <"$work/packaged") files"
