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

source scripts/test-environment.sh
export KORVEL_REQUIRE_MARIADB=1

ctest --preset ci -j"$jobs" "$@"
