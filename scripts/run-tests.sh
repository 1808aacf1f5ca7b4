#!/usr/bin/env bash
# The test command, and all that CI runs (.ci/run calls it). Installs what is missing (with the
# fuzzing toolchain), builds, starts a private MariaDB server and a private three-node Galera
# cluster (KORVEL_TEST_GALERA=0: none, and the cluster's tests are skipped), makes the test hosts
# of scripts/test-hosts.sh where the machine allows network namespaces (KORVEL_TEST_HOSTS=0:
# none) and runs, in order:
#   1. every test on SQLite and MariaDB, built with warnings as errors (preset ci), those
#      that need the test hosts (label hosts) on the workstations' host, and the Debian package
#      made from that build and checked (scripts/check-package.sh);
#   2. the same tests under the address (leaks included) and UB sanitizers (preset asan);
#   3. every fuzz target for KORVEL_FUZZ_SECONDS seconds each, default 60 (preset fuzz);
# and stops the servers and removes the hosts again, also when tests fail. Each step says how
# long it took.
#   scripts/run-tests.sh [--quick] [ctest arguments...]
# --quick: step 1 alone. ctest arguments (e.g. -R Filter) go to steps 1 and 2. KORVEL_JOBS=N
# builds and tests with N jobs (default: every processor). A test still running after
# KORVEL_TEST_TIMEOUT seconds (default 900) fails, so that a hang cannot eat the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

quick=0
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
jobs=${KORVEL_JOBS:-$(nproc)}
timeout=${KORVEL_TEST_TIMEOUT:-900}
started=$SECONDS

# step NAME COMMAND...: runs the command and says how long it took.
step() {
  local name=$1 begin=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - begin)) s"
}
build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
}

if [ "$quick" = 1 ]; then
  step "packages" scripts/install-deps.sh
else
  step "packages" scripts/install-deps.sh --fuzz
fi
step "build ci" build ci
if [ "$quick" = 0 ]; then
  step "build asan" build asan
  step "build fuzz" build fuzz -DKORVEL_FUZZ_SECONDS="${KORVEL_FUZZ_SECONDS:-60}"
fi

export KORVEL_TEST_GALERA=${KORVEL_TEST_GALERA:-1} KORVEL_TEST_HOSTS=${KORVEL_TEST_HOSTS:-1}
step "servers" source scripts/test-environment.sh
export KORVEL_REQUIRE_MARIADB=1
if [ "$KORVEL_TEST_GALERA" = 1 ]; then export KORVEL_REQUIRE_GALERA=1; fi

# tests PRESET [ctest arguments...]: the tests of the preset here, then those that need the
# test hosts on the workstations' host, where the servers are the hosts' own.
tests() {
  local preset=$1
  shift
  step "tests ($preset)" ctest --preset "$preset" -j"$jobs" --timeout "$timeout" -LE hosts "$@"
  if [ -n "$test_hosts" ]; then
    step "tests on the test hosts ($preset)" scripts/test-hosts.sh run "$test_hosts" ws \
      env KORVEL_REQUIRE_HOSTS=1 ctest --preset "$preset" -j"$jobs" --timeout "$timeout" -L hosts "$@"
  fi
}
tests ci "$@"
step "package" scripts/check-package.sh
if [ "$quick" = 0 ]; then
  tests asan "$@"
  step "fuzzing" ctest --preset fuzz -j"$jobs"
fi
echo "== all: $((SECONDS - started)) s"
