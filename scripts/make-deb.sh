#!/bin/sh
# Builds the Debian package of both programs from the install rules
# (packaging/CMakeLists.txt) with CPack, in a build directory of its own:
# only the programs, the sample edition and the documents, optimised with
# Debian's build flags with every hardening feature (dpkg-buildflags: stack
# protector, fortified functions, read-only relocations bound at start),
# installed under /usr. Prints the path
# of the package on its last line; the build's output goes to BUILD/build.log.
# usage: make-deb.sh BUILD_DIR [JOBS]
set -eu
build=$1
jobs=${2:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
log=$build/build.log
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
if ! {
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DVOLANTIS_DEB=ON -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" &&
    cmake --build "$build" -j "$jobs" &&
    (cd "$build" && rm -f ./*.deb && cpack -G DEB)
} >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "make-deb: the package could not be made; the whole log is $log" >&2
  exit 1
fi
deb=$(ls "$build"/*.deb)
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
