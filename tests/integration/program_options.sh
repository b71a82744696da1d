#!/usr/bin/env bash
# The program's own options: --help and --version print and end the run
# without a display and without touching the home folder; an unknown option
# ends it with a message once Qt has taken its own options out.
set -euo pipefail
build=${1:?build folder}
program="$build/bin/brightnook"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
failures=0

# platform | arguments | exit status | a line the output holds
cases=(
  "none|--version|0|BrightNook $version"
  "none|-v|0|BrightNook $version"
  "none|-platform offscreen --version|0|BrightNook $version"
  "none|--help|0|  -v, --version  Displays version information."
  "none|-h|0|Usage: $program [options]"
  "offscreen|--bogus|1|BrightNook: Unknown option 'bogus'."
)
for case in "${cases[@]}"; do
  IFS='|' read -r platform arguments status line <<<"$case"
  home="$work/home"
  rm -rf "$home" && mkdir -p "$home"
  environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$work"
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state")
  [ "$platform" = none ] || environment+=(QT_QPA_PLATFORM="$platform")
  # shellcheck disable=SC2086  # the arguments are words
  set +e
  timeout 60 "${environment[@]}" "$program" $arguments >"$work/out" 2>&1
  got=$?
  set -e
  problem=
  [ "$got" = "$status" ] || problem="exit status $got, expected $status"
  grep -qxF -- "$line" "$work/out" || problem="${problem:+$problem; }no line '$line'"
  if [ "$status" = 0 ] && [ -n "$(ls -A "$home")" ]; then
    problem="${problem:+$problem; }it wrote into the home folder: $(cd "$home" && find . | tr '\n' ' ')"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL brightnook $arguments: $problem"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || exit 1
echo "program options: all cases pass"
