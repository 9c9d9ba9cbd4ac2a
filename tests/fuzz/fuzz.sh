#!/bin/sh
# Builds and runs the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build directory of their own.
#
#   fuzz.sh build DIR                 configure and build the targets in DIR
#   fuzz.sh run DIR SECONDS [TARGET]  run each target (or one) for SECONDS,
#                                     one after the other, growing the
#                                     working corpus DIR/corpus/TARGET
#   fuzz.sh smoke DIR SECONDS TARGET  a short run from the seeds only, with a
#                                     throw-away working corpus
#
# Every run starts from the seed corpus tests/fuzz/corpus/TARGET and the
# regression inputs tests/fuzz/regressions/TARGET; program_fuzz also from the
# build's own edition with the tour of tests/fuzz/tour.keys, files_fuzz from
# that edition's files, with its tables file and without. A finding is written to
# DIR/findings/TARGET/ and makes the script fail; the exec count of each run
# goes to DIR/fuzz-summary.txt.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
targets="program_fuzz edition_fuzz keys_fuzz files_fuzz"

usage() { echo "usage: $0 build DIR | run DIR SECONDS [TARGET] | smoke DIR SECONDS TARGET" >&2; exit 2; }
[ $# -ge 2 ] || usage
cmd=$1 dir=$2

build() {
  # Configured every time, so that new targets are known to the build.
  CC=clang CXX=clang++ cmake -S "$src" -B "$dir" -DVOLANTIS_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j "${FUZZ_JOBS:-8}" --target $targets
}

# run_one TARGET SECONDS WORKDIR
run_one() {
  t=$1 secs=$2 work=$3
  name=${t%_fuzz}
  bin="$dir/tests/fuzz/$t"
  [ -x "$bin" ] || { echo "$bin is not built" >&2; exit 1; }
  mkdir -p "$work" "$dir/findings/$t"
  set -- "$work" "$here/corpus/$name"
  if [ "$name" = program ] && [ -f "$dir/edition/VDB.CDB" ]; then
    # The edition whose tables this build compiled in, with the tour.
    mkdir -p "$dir/seeds/program"
    python3 "$here/pack_seed.py" "$dir/seeds/program/edition-tour" "$dir/edition" $(cat "$here/tour.keys")
    # The same with its tables file, which the browser then reads instead.
    python3 "$here/pack_seed.py" --tables "$dir/seeds/program/edition-tour-tables" "$dir/edition" \
      $(cat "$here/tour.keys")
    set -- "$@" "$dir/seeds/program"
  fi
  if [ "$name" = files ] && [ -f "$dir/edition/VDB.CDB" ]; then
    # The edition whose tables this build compiled in: the one consistent start.
    mkdir -p "$dir/seeds/files"
    python3 "$here/pack_seed.py" "$dir/seeds/files/edition" "$dir/edition"
    if [ -f "$dir/edition/VDB.TBL" ]; then
      python3 "$here/pack_seed.py" --tables "$dir/seeds/files/edition-tables" "$dir/edition"
    fi
    set -- "$@" "$dir/seeds/files"
  fi
  [ -d "$here/regressions/$name" ] && set -- "$@" "$here/regressions/$name"
  dict=""
  [ -f "$here/$name.dict" ] && dict="-dict=$here/$name.dict"
  log="$dir/findings/$t.log"
  status=0
  started=$(date +%s)
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" $dict "$@" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  line="$t: $(( $(date +%s) - started ))s of ${secs}s, ${execs:-?} execs, exit $status"
  echo "$line" | tee -a "$dir/fuzz-summary.txt"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|runtime error|program_fuzz:|Test unit written|SUMMARY' "$log" | head -20 >&2 || true
    echo "full log: $log" >&2
    exit 1
  fi
}

case "$cmd" in
  build) build ;;
  run)
    [ $# -ge 3 ] || usage
    secs=$3
    list=${4:-$targets}
    for t in $list; do run_one "$t" "$secs" "$dir/corpus/$t"; done ;;
  smoke)
    [ $# -eq 4 ] || usage
    work=$(mktemp -d "${TMPDIR:-/tmp}/volantis-fuzz-smoke-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    run_one "$4" "$3" "$work" ;;
  *) usage ;;
esac
