#!/usr/bin/env bash
# ConfigurateurZembrel: photographs the dialog of the real executable in a window of its own under Xvfb,
# started on tools/sample-config.ini. Writes docs/dialog.png, or the file given as the first argument.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

output=${1:-docs/dialog.png}
program=${ZEMBREL_PROGRAM:-build/bin/ConfigurateurZembrel}
if [ ! -x "$program" ]; then
    zembrel_build dev
fi

work=$(mktemp -d)
xvfb_pid=
program_pid=
finish() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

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
QT_QPA_PLATFORM=xcb "$program" "$work/retour.xml" "$work/quorvane.ini" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Configurateur Zembrel$' 2>/dev/null | head -n1 || true)
if [ -z "$window" ]; then
    echo "The dialog did not appear; the program said:" >&2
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
