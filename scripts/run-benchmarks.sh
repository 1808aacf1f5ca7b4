#!/usr/bin/env bash
# Builds the benchmarks optimised, starts a private MariaDB server and runs every benchmark
# program (or the ones named) on SQLite and MariaDB.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset release -DKORVEL_BENCH=ON >/dev/null
cmake --build --preset release -j"$(nproc)"

work=$(mktemp -d -t korvel-bench.XXXXXX)
cleanup() {
  scripts/mariadb-test-server.sh stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/mariadb-test-server.sh start "$work/mariadb"
# shellcheck disable=SC1091
source "$work/mariadb/env"
export QT_QPA_PLATFORM=offscreen TMPDIR="$work"
mkdir -p "$work/xdg" && chmod 700 "$work/xdg" && export XDG_RUNTIME_DIR="$work/xdg"

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(build/release/bin/*_bench)
for p in "${programs[@]}"; do
  echo "== $(basename "$p")"
  "$p" --benchmark_counters_tabular=true
done
