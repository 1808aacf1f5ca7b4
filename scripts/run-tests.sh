#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, starts a private MariaDB server,
# runs every test on SQLite and MariaDB, and stops the server again, also when tests fail.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
jobs=$(nproc)
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$jobs"

work=$(mktemp -d -t korvel-tests.XXXXXX)
cleanup() {
  scripts/mariadb-test-server.sh stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/mariadb-test-server.sh start "$work/mariadb"
# shellcheck disable=SC1091
source "$work/mariadb/env"
export KORVEL_REQUIRE_MARIADB=1
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/xdg" "$work/tmp"
chmod 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg" TMPDIR="$work/tmp"

ctest --preset ci -j"$jobs" "$@"
