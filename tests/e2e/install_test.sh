#!/bin/sh
# Installs the build into a temporary prefix and runs the installed programs
# from there, away from the build tree.
# usage: install_test.sh BUILD_DIR
set -eu
build=$1
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/volantis-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
prefix=$(cd "$prefix" && pwd -P)  # as the program sees its own path
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/volantis bin/volantis-edition \
         share/volantis/sample/VDB.CDB share/volantis/sample/VDB.RP \
         share/volantis/sample/VDB.KP share/volantis/sample/VDB.NP \
         share/volantis/sample/VDB.TBL \
         share/volantis/sample/sample.ved share/doc/volantis/README \
         share/man/man1/volantis.1.gz share/man/man1/volantis-edition.1.gz \
         share/bash-completion/completions/volantis \
         share/bash-completion/completions/volantis-edition \
         share/doc/volantis/copyright share/doc/volantis/changelog.Debian.gz; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done

cd /
# The installed browser reads the installed sample edition.
out=$("$prefix/bin/volantis" -C "$prefix/share/volantis/sample" --print-screen "F2") ||
  fail "volantis --print-screen ended with status $?"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 25 ] || fail "the printed screen is not 25 lines"
printf '%s\n' "$out" | grep -q "First Item" || fail "F2 did not show ITEM mode: $out"
"$prefix/bin/volantis" --version | grep -q '^volantis ' || fail "volantis --version"
# Started where there is no database, the installed browser names the
# directory, -C DIR and the installed sample edition.
status=0
words=$("$prefix/bin/volantis" --print-screen "" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "volantis without a database ended with status $status"
for w in "there is no database in / " "volantis -C DIR" \
         "the sample database is in $prefix/share/volantis/sample: volantis -C $prefix/share/volantis/sample"; do
  printf '%s\n' "$words" | grep -qF -- "$w" || fail "without a database, no '$w' in: $words"
done
"$prefix/bin/volantis-edition" --help | grep -q '^Usage: volantis-edition' || fail "volantis-edition --help"
# The installed tool agrees with the installed edition.
"$prefix/bin/volantis-edition" check "$prefix/share/volantis/sample" >/dev/null ||
  fail "volantis-edition check of the installed edition"

# A publisher's way with the installed tool alone: the edition as a
# spreadsheet, the spreadsheet as a source, the source built; and the
# installed sample source builds the installed edition.
work=$prefix/work
mkdir "$work"
tool=$prefix/bin/volantis-edition
"$tool" export --format csv "$prefix/share/volantis/sample" >"$work/items.csv" ||
  fail "export --format csv of the installed edition"
"$tool" import "$work/items.csv" -o "$work/items.ved" || fail "import of the exported spreadsheet"
"$tool" build "$work/items.ved" "$work/from-csv" || fail "build of the imported source"
"$tool" build "$prefix/share/volantis/sample/sample.ved" "$work/from-sample" || fail "build of sample.ved"
for d in from-csv from-sample; do
  for f in "$prefix"/share/volantis/sample/VDB.*; do
    cmp -s "$f" "$work/$d/${f##*/}" || fail "$d/${f##*/} differs from the installed edition"
  done
done

# A new edition of twenty items, built by the installed tool, is browsed by
# the installed browser with its own date and counts, and checks clean.
"$tool" build "$fixtures/twenty.ved" "$work/twenty" || fail "build of twenty.ved"
out=$("$prefix/bin/volantis" -C "$work/twenty" --print-screen "F9") ||
  fail "volantis on the new edition ended with status $?"
for w in "Date created: March 3, 2025" "Number of records: 20" "Number of keywords: 5" \
         "Number of states: 5" "Records with no address: 2"; do
  printf '%s\n' "$out" | grep -qF -- "$w" || fail "the new edition's profile lacks '$w': $out"
done
"$tool" check "$work/twenty" >/dev/null || fail "volantis-edition check of the new edition"

# The manual pages format without warnings (groff-base is in TEST_DEBS).
command -v groff >/dev/null || fail "groff is missing (make deps installs groff-base)"
for m in volantis volantis-edition; do
  warnings=$(gzip -dc "$prefix/share/man/man1/$m.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$m.1: $warnings"
done
# volantis(1) as man shows it: the keys of every mode, the rules of each
# find, and the tables file among the files.
page=$(gzip -dc "$prefix/share/man/man1/volantis.1.gz" | LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 -P-cbou)
for heading in "Main menu" "ITEM mode (F2)" "NAME mode (F3)" "KEYWORD mode (F4)" "GEO mode (F5)" \
               "NAME find" "KEYWORD find" "GEO find"; do
  printf '%s\n' "$page" | grep -q "^ *$heading" || fail "volantis.1 has no '$heading'"
done
printf '%s\n' "$page" | sed -n '/^FILES/,/^SEE ALSO/p' | grep -q "^ *VDB.TBL" ||
  fail "volantis.1 does not name VDB.TBL among its FILES"
echo "installed and ran from $prefix"
