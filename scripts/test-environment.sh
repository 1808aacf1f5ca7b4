# Sourced by the test and benchmark commands: a scratch folder, a private MariaDB server in it
# (stopped, and the folder removed, when the calling script exits, also on failure), and the
# environment that tests and benchmarks read (KORVEL_TEST_MARIADB_*, offscreen Qt, TMPDIR).
work=$(mktemp -d -t korvel-run.XXXXXX)
cleanup() {
  scripts/mariadb-test-server.sh stop "$work/mariadb" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/mariadb-test-server.sh start "$work/mariadb"
# shellcheck disable=SC1091
source "$work/mariadb/env"
mkdir -p "$work/xdg" "$work/tmp"
chmod 700 "$work/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/xdg" TMPDIR="$work/tmp"
