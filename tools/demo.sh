#!/usr/bin/env bash
# ConfigurateurZembrel: installs what is missing, builds the connector and the local platform, and runs one whole
# quote: the platform, a configuration pointing at it, the connector with a hand-off file. On a desktop the user
# plays the part in the browser and the dialog; without a display it runs under Xvfb and plays the user itself.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

say() { printf 'demo: %s\n' "$*"; }
die() {
    printf 'demo: FAILED: %s\n' "$*" >&2
    exit 1
}

# The door that the script configures when it plays the user (element ids of the configurator page).
door=(largeur=3150 coloris=anthracite motorisation=connectee hublots=2)

zembrel_install_missing

# Builds only the two programs the demo runs; a build folder that is already configured (any preset) is reused.
if [ ! -f build/CMakeCache.txt ]; then
    say "configuring the build (preset dev) in build/"
    cmake --preset dev -S "$ZEMBREL_ROOT"
fi
say "building the connector and the local platform"
cmake --build build --target ConfigurateurZembrel quorvane-plateforme --parallel "$(nproc)"
connector=build/bin/ConfigurateurZembrel
platform_program=build/bin/quorvane-plateforme

headless=1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    headless=0
fi
if [ "$headless" = 1 ] && [ ! -f tests/simulator/browser/node_modules/playwright-core/package.json ]; then
    say "installing playwright-core (drives Debian's chromium; no browser is downloaded)"
    tools/setup-browser.sh
fi

work=$(mktemp -d)
platform_pid=
xvfb_pid=
connector_pid=
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
finish() {
    local status=$?
    stop "$connector_pid"
    stop "$xvfb_pid"
    if [ -n "$platform_pid" ]; then
        stop "$platform_pid"
        say "local platform stopped"
    fi
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$1" 2>/dev/null; }

say "starting the local platform on a free port of 127.0.0.1"
"$platform_program" --port 0 >"$work/platform.log" 2>&1 &
platform_pid=$!
has_endpoint() { [ -n "$(head -n1 "$work/platform.log")" ] || ! alive "$platform_pid"; }
wait_for 200 has_endpoint || die "the local platform printed no address within 20 s"
endpoint=$(head -n1 "$work/platform.log")
case $endpoint in
    http://127.0.0.1:*) ;;
    *) die "the local platform did not start: $(cat "$work/platform.log")" ;;
esac
say "platform endpoint: $endpoint"

handoff="$work/retour.xml"
config="$work/quorvane.ini"
cat >"$config" <<EOF
[General]
Version=1
ModeInsert=1
FnsCode=AF

[Utilisateur]
Compte=DEMO
Identifiant=demo
MotDePasse=demo

[Update]
DevisId=
DevisRef=

[Service]
Adresse=$endpoint
EOF
say "configuration: account DEMO, login demo, create mode, supplier AF (written to $config)"

# A build with AddressSanitizer (preset asan) ends with a non-zero status on a leak: the connector's own count, the
# one block that the system's D-Bus library, loaded by Qt's X11 platform, keeps until exit does not.
echo 'leak:libdbus-1.so' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp"

show_handoff() {
    if [ -f "$handoff" ]; then
        say "the hand-off file $handoff holds:"
        cat "$handoff"
        return 0
    fi
    say "nothing retrieved: the hand-off file was not written"
    return 1
}

if [ "$headless" = 0 ]; then
    say "starting the connector: it opens the configurator page in your browser."
    say "Build the door there, click « Enregistrer la configuration », then « Récupérer le devis » in the dialog."
    status=0
    "$connector" "$handoff" "$config" || status=$?
    say "the connector ended with exit status $status"
    show_handoff || true
    exit 0
fi

say "no display: running the connector under Xvfb and playing the user's part"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
has_display() { [ -s "$work/display" ] || ! alive "$xvfb_pid"; }
wait_for 100 has_display && [ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
say "Xvfb on display $DISPLAY"

# Without a desktop, Qt hands a web address to xdg-open from PATH: this one writes it down instead.
mkdir -p "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>'$work/urls.txt'
EOF
chmod +x "$work/bin/xdg-open"

say "starting the connector: $connector $handoff $config"
PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$connector" "$handoff" "$config" >"$work/connector.log" 2>&1 &
connector_pid=$!
connector_failed() {
    echo "The connector's output:" >&2
    cat "$work/connector.log" >&2
    die "$*"
}

has_url() { [ -s "$work/urls.txt" ] || ! alive "$connector_pid"; }
wait_for 600 has_url && [ -s "$work/urls.txt" ] \
    || connector_failed "the connector opened no configurator page within 60 s"
url=$(head -n1 "$work/urls.txt")
say "the connector opened the configurator page: $url"

say "configuring the door in headless Chromium: ${door[*]}"
timeout 180 node tools/demo-user.mjs "$url" "${door[@]}" >"$work/browser.json" \
    || die "the configurator page did not confirm the save"

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Configurateur Zembrel$' 2>/dev/null | head -n1 || true)
[ -n "$window" ] || connector_failed "the window « Configurateur Zembrel » did not appear"
alive "$connector_pid" || connector_failed "the connector ended before « Récupérer le devis » was pressed"
# The button « Récupérer le devis » sits at 24,137, 160 × 33, in the 399 × 188 client area: click its centre.
say "pressing « Récupérer le devis » in the connector's window"
xdotool mousemove --window "$window" 104 153 click 1

has_ended() { ! alive "$connector_pid"; }
wait_for 600 has_ended || connector_failed "the connector did not end within 60 s of the click"
status=0
wait "$connector_pid" || status=$?
connector_pid=
say "the connector ended with exit status $status"
[ "$status" = 0 ] || connector_failed "exit status $status instead of 0"

show_handoff || die "no quote was retrieved"
grep -q 'etat="enregistree"' "$handoff" || die "the quote does not hold the door saved on the page"
for setting in "${door[@]}"; do
    grep -q "<option code=\"${setting%%=*}\"[^>]*valeur=\"${setting#*=}\"" "$handoff" \
        || die "the quote does not hold ${setting}"
done
[ "$(tail -c 2 "$handoff" | od -An -tx1 | tr -d ' ')" = 0d0a ] || die "the hand-off file does not end with CR LF"
say "success: the hand-off file holds the door configured on the page (${door[*]})"
