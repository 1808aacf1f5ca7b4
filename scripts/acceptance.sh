#!/usr/bin/env bash
# The acceptance walk (tests/acceptance) on a real X server, slowly enough for a person to
# follow: a fresh demo database, a search, a new errand with route items and products, closed,
# reopened, printed into a PDF, copied into an invoice; the vehicle register and the options.
# A picture of the screen after each step goes into the pictures folder, which it names at the
# end.
#
#   scripts/acceptance.sh [--display] [--mariadb] [--pause MS]
#
# --display   run on this session's X display ($DISPLAY) to watch it live; without it the walk
#             runs on a private Xvfb screen of 1280 by 800
# --mariadb   also on a private MariaDB server (started and stopped here)
# --pause MS  the pause after each action, in milliseconds (default 700; 0 runs at full speed)
# KORVEL_ACCEPTANCE_SHOTS sets the pictures folder (default build/ci/acceptance-shots).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

own_display=0
mariadb=0
pause=700
while [ $# -gt 0 ]; do
  case "$1" in
    --display) own_display=1 ;;
    --mariadb) mariadb=1 ;;
    --pause) pause=${2:?--pause needs milliseconds}; shift ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
  shift
done
if [ "$own_display" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "--display: no X display in DISPLAY" >&2
  exit 2
fi

scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)" --target acceptance_tests

filter='*SQLite'
if [ "$mariadb" = 1 ]; then
  # shellcheck disable=SC1091
  source scripts/test-environment.sh # a private server, stopped when this script ends
  export KORVEL_REQUIRE_MARIADB=1
  filter='*'
else
  runtime=$(mktemp -d -t korvel-acceptance.XXXXXX)
  trap 'rm -rf "$runtime"' EXIT
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi

export KORVEL_ACCEPTANCE_SHOTS=${KORVEL_ACCEPTANCE_SHOTS:-$root/build/ci/acceptance-shots}
export KORVEL_ACCEPTANCE_PAUSE_MS=$pause
export QT_QPA_PLATFORM=xcb
walk=(build/ci/bin/acceptance_tests --gtest_filter="$filter")

status=0
if [ "$own_display" = 1 ]; then
  "${walk[@]}" || status=$?
else
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "${walk[@]}" || status=$?
fi
echo
echo "Pictures of the steps: $KORVEL_ACCEPTANCE_SHOTS/SQLite$([ "$mariadb" = 1 ] && echo " and $KORVEL_ACCEPTANCE_SHOTS/MariaDB")"
exit "$status"
