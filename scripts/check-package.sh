#!/usr/bin/env bash
# The Debian package as a workstation gets it, made from the ci build (which must be built):
# the desktop entry and the AppStream metainfo are valid, lintian finds no error (what else it
# says is printed), no installed file names the build tree, and the console, unpacked into a
# scratch root, starts offscreen on a fresh home with nothing of the build in its environment,
# loads its libraries and module from its own folder, shows the tab "Prevoz" and creates the
# demo database there.
#   scripts/check-package.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=$root/build/ci

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
scratch=$(realpath "$scratch")

rm -f "$build"/package/korvel_*.deb
cpack --preset ci >"$scratch/cpack" 2>&1 || { cat "$scratch/cpack" >&2; exit 1; }
deb=$(echo "$build"/package/korvel_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
installed=$scratch/root
dpkg -x "$deb" "$installed"

desktop-file-validate "$installed"/usr/share/applications/korvel-console.desktop
# the metainfo, and that its desktop entry is installed beside it
appstreamcli validate-tree --no-net --pedantic "$installed"
lintian_status=0
lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$scratch/lintian" || true
if [ "$lintian_status" != 0 ]; then
  echo "lintian found errors" >&2
  exit 1
fi
if grep -rlF "$root" "$installed"; then
  echo "installed files name the build tree ($root)" >&2
  exit 1
fi

home=$scratch/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
fail() {
  echo "installed console: $*" >&2
  cat "$scratch/console" >&2
  [ -f "$scratch/shown" ] && grep -v '^library /usr/lib/\|^library /lib' "$scratch/shown" >&2
  exit 1
}
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  KORVEL_SYSTEM_SETTINGS="$installed/etc/korvel/korvel-console.ini" \
  KORVEL_WINDOW_PROBE="$scratch/shown" LD_PRELOAD="$build/bin/libkorvel_windowprobe.so" \
  "$installed/usr/bin/korvel-console" --user demo --exit-after-first-paint >"$scratch/console" 2>&1 ||
  fail "ended with status $?"
grep -qx 'tab Prevoz shown' "$scratch/shown" || fail 'no tab "Prevoz" shown'
folder=$installed/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/korvel
for library in libtransport.so libhost.so libwidgets.so libdataset.so; do
  loaded=$(grep "^library .*/$library\$" "$scratch/shown" || true)
  [ "$loaded" = "library $folder/$library" ] || fail "$library not loaded from $folder"
done
database=$home/.local/share/korvel/korvel.db
[ "$(stat -c %a "$database" 2>/dev/null)" = 600 ] || fail "no private database $database"
errands=$(sqlite3 "$database" 'SELECT COUNT(*) FROM transporterrand')
[ "$errands" -gt 0 ] || fail "no demo errands in $database"
echo "installed console: tab Prevoz shown, module from $folder, $errands demo errands"
