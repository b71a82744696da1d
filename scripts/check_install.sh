#!/usr/bin/env bash
# Checks a built tree as it is installed: installs it into a temporary root
# with DESTDIR, validates the desktop entry and the metainfo, checks --version,
# starts the installed program offscreen and checks that it runs on the app
# library of the installed tree, then builds the Debian package and lists it.
# Usage: scripts/check_install.sh BUILD_DIR
set -euo pipefail
build="$(realpath "${1:?usage: check_install.sh BUILD_DIR}")"
id=io.github.brightnook.BrightNook
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
prefix="$(cache_value CMAKE_INSTALL_PREFIX)"

work="$(mktemp -d)"
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" > /dev/null
installed="$work/root$prefix"
program="$installed/bin/brightnook"
app_library="$(find "$installed" -name libApp.so)"
[ -x "$program" ] || fail "no program in $installed/bin"
[ -n "$app_library" ] || fail "no libApp.so installed"
for tool in brightnook-hostctl brightnook-phone-sim; do
  [ ! -e "$installed/bin/$tool" ] || fail "$tool is installed without its component"
done

desktop-file-validate "$installed/share/applications/$id.desktop"
appstreamcli validate --no-net "$installed/share/metainfo/$id.metainfo.xml"
[ -f "$installed/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

# The information options answer without any display.
shown="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)"
[ "$shown" = "BrightNook $version" ] || fail "--version printed '$shown', the project is $version"

# The installed program starts on its own tree: its own home, no library
# path, offscreen. libApp.so is loaded in the turn after the window is shown.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -u LD_LIBRARY_PATH HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen "$program" > "$work/program.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$work/program.log" >&2
    fail "the installed program ended on its own"
  fi
  grep -qF "$app_library" "/proc/$pid/maps" && break
  sleep 0.1
done
grep -qF "$app_library" "/proc/$pid/maps" || fail "the installed program did not load $app_library"
if grep -F "$build/" "/proc/$pid/maps"; then
  fail "the installed program maps files of the build tree"
fi
kill "$pid"
wait "$pid" || true
pid=

(cd "$build" && cpack -G DEB -B "$work/package" > /dev/null)
package="$(find "$work/package" -maxdepth 1 -name 'brightnook_*.deb')"
[ -n "$package" ] || fail "cpack made no brightnook_*.deb"
dpkg-deb -f "$package" Package Version Depends
dpkg-deb -c "$package"
echo "check_install: $(basename "$package") and the installed tree are fine"
