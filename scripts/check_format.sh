#!/bin/sh
# Fails when a tracked C++ file differs from what clang-format makes of it
# (.clang-format at the top of the tree), and names the files.
#   check_format.sh ROOT      (exit 0: all formatted, 1: a list)
set -eu
root=${1:-.}
cd "$root"
fmt=${CLANG_FORMAT:-clang-format}
command -v "$fmt" >/dev/null || { echo "check_format.sh: $fmt is not installed" >&2; exit 1; }
status=0
for f in $(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tools tests bench -name '*.cpp' -o -name '*.h'); do
  if ! "$fmt" --style=file "$f" | cmp -s - "$f"; then
    echo "$f: not formatted (clang-format -i $f)"
    status=1
  fi
done
exit $status
