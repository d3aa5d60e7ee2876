#!/usr/bin/env bash
# ConfigurateurZembrel: photographs the dialog of the real executable in a window of its own under Xvfb,
# started on tools/sample-config.ini against the local platform, once the session has started and the
# dialog waits for the user. Writes docs/dialog.png, or the file given as the first argument.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

output=${1:-docs/dialog.png}
program=${ZEMBREL_PROGRAM:-build/bin/ConfigurateurZembrel}
platform_program=${ZEMBREL_PLATFORM_PROGRAM:-build/bin/quorvane-plateforme}
if [ ! -x "$program" ] || [ ! -x "$platform_program" ]; then
    [ -f build/CMakeCache.txt ] || cmake --preset dev -S "$ZEMBREL_ROOT"
    cmake --build build --target ConfigurateurZembrel quorvane-plateforme --parallel "$(nproc)"
fi

work=$(mktemp -d)
xvfb_pid=
program_pid=
platform_pid=
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
finish() {
    stop "$program_pid"
    stop "$xvfb_pid"
    stop "$platform_pid"
    rm -rf "$work"
}
trap finish EXIT

# The local platform on a free port of 127.0.0.1; its first line is its endpoint.
"$platform_program" --port 0 >"$work/platform.log" 2>&1 &
platform_pid=$!
for _ in $(seq 200); do
    [ -s "$work/platform.log" ] && break
    sleep 0.1
done
endpoint=$(head -n1 "$work/platform.log")
case $endpoint in
    http://127.0.0.1:*) ;;
    *) echo "The local platform did not start: $(cat "$work/platform.log")" >&2; exit 1 ;;
esac

# A display of its own, at the 96 pixels per inch the layout was drawn at; Xvfb picks a free number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x400x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

cp tools/sample-config.ini "$work/quorvane.ini"
printf '\n[Service]\nAdresse=%s\n' "$endpoint" >>"$work/quorvane.ini"

# Qt hands the configurator page to xdg-open from PATH: this one writes it down, so no browser starts.
mkdir -p "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/urls.txt"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$program" "$work/retour.xml" "$work/quorvane.ini" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Configurateur Zembrel$' 2>/dev/null | head -n1 || true)
if [ -z "$window" ]; then
    echo "The dialog did not appear; the program said:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
# The session has started once the configurator page went to the shell; the dialog then waits for the user.
for _ in $(seq 300); do
    [ -s "$work/urls.txt" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/urls.txt" ]; then
    echo "The session did not start; the program said:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
# The first frames may still be unpainted: take pictures until two in a row agree.
previous=
for _ in $(seq 30); do
    import -window "$window" "$work/shot.png"
    current=$(md5sum <"$work/shot.png")
    [ "$current" = "$previous" ] && break
    previous=$current
    sleep 0.2
done
mkdir -p "$(dirname "$output")"
convert "$work/shot.png" -strip -define png:exclude-chunk=date,time "$output"
identify "$output"
