# shellcheck shell=bash
# ConfigurateurZembrel: the start that the runs of the Windows zip under Wine share (sourced by windows-e2e.sh and
# windows-kit.sh, not run). Expects ZEMBREL_ROOT, the run's name in ZEMBREL_RUN_NAME and the zip in `zip`. Leaves a
# work folder (`work`, removed at the end with every process named in `pids` and the wine server), `say` and `fail`
# (which shows the end of each log of the work folder), `click_until_ended`, a display of its own at the 96 pixels per inch the layout
# was drawn at, the run's own Wine prefix, the zip unpacked in $work/app, and one wine server already started.
# SPDX-License-Identifier: MIT

# Every step has a limit, so that a hung Wine ends the run instead of eating CI's time.
readonly StepLimit=60

work=$(mktemp -d)
pids=()
say() { printf '%s: %s\n' "$ZEMBREL_RUN_NAME" "$*"; }
fail() {
    printf '%s: FAILED: %s\n' "$ZEMBREL_RUN_NAME" "$*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
# click_until_ended PID WINDOW X Y: a click at a point of the dialog's client area, until process PID ends. The
# address may reach the shell a moment before the dialog takes clicks again; a click that lands while the dialog is
# busy changes nothing, so it is repeated (three times at most, ten seconds apart).
click_until_ended() {
    local pid=$1 window=$2 x=$3 y=$4
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" "$x" "$y" click 1
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.1
        done
    done
}
finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    zembrel_wine_stop
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
# The platform and the Xvfb of this run only, under its own Wine prefix.
export ZEMBREL_WINE_HOME=${ZEMBREL_WINE_HOME:-$work/wine}
source "$ZEMBREL_ROOT/tools/common.sh"
source "$ZEMBREL_ROOT/tools/wine-common.sh"
trap finish EXIT

zembrel_start_xvfb "$work" 800x500x24 || fail "Xvfb did not start"
pids+=("$ZEMBREL_XVFB_PID")

say "preparing the Wine prefix and unpacking the zip"
zembrel_wine_prefix >"$work/wineboot.log" 2>&1 || fail "the Wine prefix could not be made"
mkdir -p "$work/app"
# shellcheck disable=SC2154 # zip: set by the script that sources this file
unzip -q "$zip" -d "$work/app"
# One wine server for the run; its services start once, away from the checks.
wineserver -p
zembrel_wine_bounded "$StepLimit" wine cmd /c exit >/dev/null 2>&1 || true
