#!/usr/bin/env bash
# Builds the benchmarks optimised, starts a private MariaDB server and runs every benchmark
# program (or the ones named) on SQLite and MariaDB.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset release -DKORVEL_BENCH=ON >/dev/null
cmake --build --preset release -j"$(nproc)"

# A server whose buffer pool holds the errand table of the largest register measured (about
# 500 MB a million errands), as a firm's server for such a register would.
export KORVEL_MARIADB_BUFFER_POOL=${KORVEL_MARIADB_BUFFER_POOL:-2G}
source scripts/test-environment.sh

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(build/release/bin/*_bench)
for p in "${programs[@]}"; do
  echo "== $(basename "$p")"
  "$p" --benchmark_counters_tabular=true
done
