#!/usr/bin/env bash
# Installs what is missing, builds, and starts korvel-console on the embedded SQLite database
# (a per-user file that is created with demo data on first run). Arguments are passed on,
# e.g. --database FILE.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/bin/korvel-console "$@"
