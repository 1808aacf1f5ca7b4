# Sourced by the test and benchmark commands: a scratch folder, a private MariaDB server in it
# and, with KORVEL_TEST_GALERA=1, a private three-node Galera cluster, with KORVEL_TEST_HOSTS=1
# the test hosts of scripts/test-hosts.sh when this machine allows them (all stopped, and the
# folder removed, when the calling script exits, also on failure), and the environment that
# tests and benchmarks read (KORVEL_TEST_MARIADB_*, KORVEL_TEST_GALERA_*, offscreen Qt, TMPDIR).
# test_hosts names the hosts' folder once they are made, for scripts/test-hosts.sh run.
work=$(mktemp -d -t korvel-run.XXXXXX)
test_hosts=""
cleanup() {
  scripts/test-hosts.sh stop "$work/hosts" || true
  scripts/galera-test-cluster.sh stop "$work/galera" || true
  scripts/mariadb-test-server.sh stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/mariadb-test-server.sh start "$work/mariadb"
# shellcheck disable=SC1091
source "$work/mariadb/env"
if [ "${KORVEL_TEST_GALERA:-0}" = 1 ]; then
  scripts/galera-test-cluster.sh start "$work/galera"
  # shellcheck disable=SC1091
  source "$work/galera/env"
fi
if [ "${KORVEL_TEST_HOSTS:-0}" = 1 ]; then
  if why_not=$(scripts/test-hosts.sh allowed); then
    scripts/test-hosts.sh start "$work/hosts"
    test_hosts=$work/hosts
  else
    echo "No test hosts: $why_not. The tests that need them (label hosts) do not run."
  fi
fi
mkdir -p "$work/xdg" "$work/tmp"
chmod 700 "$work/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/xdg" TMPDIR="$work/tmp"
