# shellcheck shell=bash
# ConfigurateurZembrel: shared by the scripts in tools/ (sourced, not run).
# SPDX-License-Identifier: MIT

ZEMBREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The version that project() gives in CMakeLists.txt, the one place it is written.
zembrel_project_version() {
    sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$ZEMBREL_ROOT/CMakeLists.txt"
}

zembrel_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "$ZEMBREL_ROOT/tools/packages.txt" | grep -v '^$'
}

# A package counts as present when Debian installed it, or when a command of its name is on PATH already
# (npm comes with some builds of Node.js, and Debian's npm package conflicts with those).
zembrel_has_package() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || command -v "$1" >/dev/null 2>&1
}

# Installs the packages named, by default those of tools/packages.txt, that are missing. Without root it prints
# the command to run and stops, rather than failing later on a missing compiler or library.
zembrel_install_missing() {
    local wanted=("$@") missing=() package
    [ ${#wanted[@]} -gt 0 ] || mapfile -t wanted < <(zembrel_packages)
    for package in "${wanted[@]}"; do
        zembrel_has_package "$package" || missing+=("$package")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Install them as root, then run this script again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The build folder of a preset of CMakePresets.json: each has its own, build-<preset>/.
zembrel_build_dir() {
    echo "$ZEMBREL_ROOT/build-$1"
}

# Configures and builds one preset of CMakePresets.json, all of it.
zembrel_build() {
    local preset=$1
    cmake --preset "$preset" -S "$ZEMBREL_ROOT"
    cmake --build --preset "$preset" --parallel "$(nproc)"
}

# zembrel_build_targets PRESET TARGET...: only the targets named, in the preset's folder, configured first when
# it is not yet.
zembrel_build_targets() {
    local preset=$1
    shift
    [ -f "$(zembrel_build_dir "$preset")/CMakeCache.txt" ] || cmake --preset "$preset" -S "$ZEMBREL_ROOT"
    cmake --build "$(zembrel_build_dir "$preset")" --target "$@" --parallel "$(nproc)"
}

# The suites run under a French locale where the system has one (tests/CMakeLists.txt looks when it is
# configured). As root, Debian's locales package and locale-gen add fr_FR.UTF-8, a second's work; otherwise
# the suites keep C.UTF-8.
zembrel_french_locale() {
    locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8' && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "No French locale here: the suites run under C.UTF-8 (as root: locale-gen fr_FR.UTF-8)."
        return 0
    fi
    if ! zembrel_has_package locales; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends locales
    fi
    sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen
}

# --- Programs on a display of their own (demo, screenshot, benchmarks) -----------------------------------
# What the functions below start, for the caller's clean-up (zembrel_stop).
ZEMBREL_XVFB_PID=
ZEMBREL_PLATFORM_PID=

# zembrel_stop PID...: ends each process named (an empty one is skipped) and waits for it.
zembrel_stop() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# zembrel_start_xvfb WORK SCREEN: Xvfb with one screen of SCREEN (for example 640x400x24) at the 96 pixels per
# inch the layout was drawn at, on a number it picks itself; exports DISPLAY. Fails with Xvfb's output when no
# display came within 10 s. Uses WORK/display and WORK/xvfb.log.
zembrel_start_xvfb() {
    local work=$1 screen=$2
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    ZEMBREL_XVFB_PID=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$ZEMBREL_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        return 1
    fi
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY
}

# zembrel_start_platform WORK PROGRAM [NAME]: the local platform PROGRAM on a free port of 127.0.0.1. Its first
# line of output is its endpoint, left in ZEMBREL_ENDPOINT. Fails with its output when none came within 20 s.
# Uses WORK/NAME.log (NAME: platform unless given), so that a run can start several.
zembrel_start_platform() {
    local work=$1 program=$2 log="$1/${3:-platform}.log"
    "$program" --port 0 >"$log" 2>&1 &
    ZEMBREL_PLATFORM_PID=$!
    for _ in $(seq 200); do
        [ -n "$(head -n1 "$log")" ] && break
        kill -0 "$ZEMBREL_PLATFORM_PID" 2>/dev/null || break
        sleep 0.1
    done
    ZEMBREL_ENDPOINT=$(head -n1 "$log")
    case $ZEMBREL_ENDPOINT in
        http://127.0.0.1:*) ;;
        *)
            echo "The local platform did not start: $(cat "$log")" >&2
            return 1
            ;;
    esac
}

# zembrel_recording_shell WORK: without a desktop, Qt hands a web address to xdg-open from PATH. This one writes
# it down in WORK/urls.txt instead, so that no browser starts. ZEMBREL_RECORDING_ENV holds the environment to
# run a program with it (first on PATH, a private XDG_RUNTIME_DIR, Qt's X11 platform):
#   env "${ZEMBREL_RECORDING_ENV[@]}" PROGRAM ARGUMENTS...
zembrel_recording_shell() {
    local work=$1
    mkdir -p "$work/bin" "$work/runtime"
    chmod 700 "$work/runtime"
    # shellcheck disable=SC2016 # the $1 is the stand-in's own argument, written as it stands
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/urls.txt"\n' "$work" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    # shellcheck disable=SC2034 # for the callers
    ZEMBREL_RECORDING_ENV=(PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb)
}

# Photographs a window into a PNG without time stamps, so that the same window gives the same file. The first
# frames may still be unpainted: pictures are taken until two in a row agree.
zembrel_photograph_window() {
    local window=$1 output=$2 shot current previous=
    shot=$(mktemp --suffix=.png)
    for _ in $(seq 30); do
        import -window "$window" "$shot"
        current=$(md5sum <"$shot")
        [ "$current" = "$previous" ] && break
        previous=$current
        sleep 0.2
    done
    mkdir -p "$(dirname "$output")"
    convert "$shot" -strip -define png:exclude-chunk=date,time "$output"
    rm -f "$shot"
}
