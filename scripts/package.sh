#!/usr/bin/env bash
# Installs what is missing, builds optimised (preset release) and makes the Debian package,
# build/release/package/korvel_<version>_<arch>.deb, whose path it prints. A workstation installs
# it with `apt install ./korvel_<version>_<arch>.deb`.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"${KORVEL_JOBS:-$(nproc)}"
rm -f build/release/package/korvel_*.deb
cpack --preset release >/dev/null
echo build/release/package/korvel_*.deb
