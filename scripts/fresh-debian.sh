#!/bin/bash
# Runs a command in a clean clone of a repository inside a fresh Debian 12
# system (a chroot made by mmdebstrap, the way Debian's own builders check
# that every dependency is declared), so that a step the tree forgot to
# install fails here as it would on a new machine.
#
#   fresh-debian.sh [REPO] [-- COMMAND...]     (as root)
#
# REPO defaults to the current directory; its committed HEAD is cloned to
# /src in the new system (changes not committed are not in it, and a
# warning says so), and COMMAND (default: make test) runs there as root,
# with VOLANTIS_THROWAWAY_SYSTEM=1 set: the system is thrown away after it,
# so a test may install packages there. The machine's host names and
# trusted certificates are lent to the new system, as a container gets
# them; nothing else of the machine is. The new system is removed
# afterwards, also when the run is interrupted; the exit status is
# COMMAND's. mmdebstrap is installed when it is missing.
set -euo pipefail
repo=.
if [ $# -gt 0 ] && [ "$1" != "--" ]; then repo=$1; shift; fi
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || set -- make test
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh: run it as root" >&2; exit 2; }
if ! command -v mmdebstrap >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=900 install -y -q mmdebstrap >/dev/null
fi
repo=$(cd "$repo" && git rev-parse --show-toplevel)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "fresh-debian.sh: $repo has changes that are not committed; the new system gets its HEAD" \
    "$(git -C "$repo" rev-parse --short HEAD) without them" >&2
fi
root=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
# --one-file-system: a mount that outlived the command is never followed.
trap 'rm -rf --one-file-system "$root"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
echo "fresh-debian: a new Debian 12 system in $root ..." >&2
mmdebstrap --quiet --variant=apt --include=make,git,ca-certificates bookworm "$root" >&2
git clone -q "$repo" "$root/src"
cp /etc/hosts "$root/etc/hosts"
cmd=$(printf '%q ' "$@")
# A mount namespace of its own: every mount ends with the command.
unshare --mount --fork /bin/bash -s "$root" "$cmd" <<'INNER'
set -e
r=$1
mount --make-rprivate /
mount --bind /dev "$r/dev"; mount --bind /dev/pts "$r/dev/pts"
mount -t proc proc "$r/proc"; mount -t sysfs sys "$r/sys"
mount -t tmpfs tmpfs "$r/dev/shm"; mount -t tmpfs tmpfs "$r/tmp"
mount --bind -o ro /etc/ssl/certs "$r/etc/ssl/certs"
exec chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 TERM="${TERM:-xterm}" CI="${CI:-}" VOLANTIS_THROWAWAY_SYSTEM=1 \
  SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt \
  NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
  /bin/bash -c "cd /src && $2"
INNER
