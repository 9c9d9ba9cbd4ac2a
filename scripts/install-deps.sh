#!/bin/sh
# Installs the Debian packages named on the command line when any is missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  # Another apt run on the machine holds its locks: wait for it (15 min).
  lock="-o DPkg::Lock::Timeout=900"
  apt-get $lock update && DEBIAN_FRONTEND=noninteractive apt-get $lock install -y --no-install-recommends $missing
else
  echo "These Debian packages are missing:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
