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

# The programs the demo runs, and zembrel-diag beside them (README sends the reader to it), in the build without
# sanitizers (preset dev).
say "building the connector, zembrel-diag and the local platform (preset dev, in build-dev/)"
zembrel_build_targets dev ConfigurateurZembrel zembrel-diag quorvane-plateforme
connector=build-dev/bin/ConfigurateurZembrel
platform_program=build-dev/bin/quorvane-plateforme

headless=1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    headless=0
fi
if [ "$headless" = 1 ] && [ ! -f tests/simulator/browser/node_modules/playwright-core/package.json ]; then
    say "installing playwright-core (drives Debian's chromium; no browser is downloaded)"
    tools/setup-browser.sh
fi

work=$(mktemp -d)
connector_pid=
finish() {
    local status=$?
    zembrel_stop "$connector_pid" "$ZEMBREL_XVFB_PID"
    if [ -n "$ZEMBREL_PLATFORM_PID" ]; then
        zembrel_stop "$ZEMBREL_PLATFORM_PID"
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
zembrel_start_platform "$work" "$platform_program" || die "no local platform"
endpoint=$ZEMBREL_ENDPOINT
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
zembrel_start_xvfb "$work" 1024x768x24 || die "no display"
say "Xvfb on display $DISPLAY"
zembrel_recording_shell "$work"

say "starting the connector: $connector $handoff $config"
env "${ZEMBREL_RECORDING_ENV[@]}" "$connector" "$handoff" "$config" >"$work/connector.log" 2>&1 &
connector_pid=$!
connector_failed() {
    echo "The connector's output:" >&2
    cat "$work/connector.log" >&2
    die "$*"
}

has_url() { [ -s "$work/urls.txt" ] || ! alive "$connector_pid"; }
if ! wait_for 600 has_url || [ ! -s "$work/urls.txt" ]; then
    connector_failed "the connector opened no configurator page within 60 s"
fi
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
