#!/usr/bin/env bash
# ConfigurateurZembrel: photographs the dialog of the real executable in a window of its own under Xvfb,
# started on tools/sample-config.ini against the local platform, once the session has started and the
# dialog waits for the user. Writes docs/dialog.png, or the file given as the first argument.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

output=${1:-docs/dialog.png}
# The programs of the build without sanitizers (preset dev), unless others are named.
program=${ZEMBREL_PROGRAM:-build-dev/bin/ConfigurateurZembrel}
platform_program=${ZEMBREL_PLATFORM_PROGRAM:-build-dev/bin/quorvane-plateforme}
if [ ! -x "$program" ] || [ ! -x "$platform_program" ]; then
    zembrel_build_targets dev ConfigurateurZembrel quorvane-plateforme
fi

work=$(mktemp -d)
program_pid=
finish() {
    zembrel_stop "$program_pid" "$ZEMBREL_XVFB_PID" "$ZEMBREL_PLATFORM_PID"
    rm -rf "$work"
}
trap finish EXIT

zembrel_start_platform "$work" "$platform_program"
zembrel_start_xvfb "$work" 640x400x24

cp tools/sample-config.ini "$work/quorvane.ini"
printf '\n[Service]\nAdresse=%s\n' "$ZEMBREL_ENDPOINT" >>"$work/quorvane.ini"

zembrel_recording_shell "$work"
env "${ZEMBREL_RECORDING_ENV[@]}" "$program" "$work/retour.xml" "$work/quorvane.ini" >"$work/program.log" 2>&1 &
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
zembrel_photograph_window "$window" "$output"
identify "$output"
