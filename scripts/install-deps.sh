#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run; with --fuzz (or
# KORVEL_FUZZ=1 in the environment) also the clang toolchain that the fuzz targets need.
# Idempotent: when everything is present it only checks and stays quiet.
set -euo pipefail

fuzz=${KORVEL_FUZZ:-0}
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools libqt6sql6-sqlite libqt6sql6-mysql
  libgl-dev
  libsqlite3-dev sqlite3
  libmariadb-dev mariadb-server mariadb-client galera-4 rsync openssl
  iproute2 nftables vde-switch vde-wirefilter
  xvfb xauth x11-apps imagemagick poppler-utils
  fonts-dejavu-core tango-icon-theme
  librsvg2-bin desktop-file-utils appstream lintian
)
case "$fuzz" in
  1|ON|on|yes|true) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
