#!/usr/bin/env bash
# ConfigurateurZembrel: the Windows connector end to end under Wine and Xvfb, from the zip alone.
#
#   tools/windows-e2e.sh ZIP PLATFORM LINUX-CONNECTOR [SCREENSHOT.png]
#
# The local platform runs natively (PLATFORM, the Linux build's quorvane-plateforme); the connector unpacked from
# ZIP runs under Wine in the prefix of tools/wine-common.sh (French locale, code page 1252). Wine's shell hands
# the configurator page to xdg-open, which a recording stand-in replaces. Checked: the argument box for Qt's own
# options, zembrel-diag on a console, through a pipe and in a file at code pages 850 and 1252, Qt's French reasons for
# a TLS failure and for a proxy that asks for a password (set in Windows' own settings; 127.0.0.1 goes direct), the session start and the URL handed to the shell, « Récupérer le devis » and the hand-off file byte
# for byte (the Linux connector's file for the same quote, turned into Windows-1252, with CR LF), a cancel that
# writes nothing, exit status 0 on every path; the dialog on screens scaled to 125 % and 150 % (the prefix's
# LogPixels at 120 and 144, as Windows' display setting sets it), the same pictures as with Qt's QT_SCALE_FACTOR,
# through which the Windows suites check their rows at those densities. SCREENSHOT receives the dialog as Wine draws
# it, and SCREENSHOT-120dpi.png and SCREENSHOT-144dpi.png beside it the scaled ones.
# SPDX-License-Identifier: MIT
set -euo pipefail
ZEMBREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zip=$(readlink -f "$1")
platform_program=$(readlink -f "$2")
linux_connector=$(readlink -f "$3")
screenshot=${4:-}

ZEMBREL_RUN_NAME=windows-e2e
source "$ZEMBREL_ROOT/tools/wine-zip-run.sh"
exe=$work/app/ConfigurateurZembrel/ConfigurateurZembrel.exe
[ -f "$exe" ] || fail "the zip holds no ConfigurateurZembrel/ConfigurateurZembrel.exe"

# Wine's shell opens web pages with xdg-open, as the Linux connector does: the recording one writes the address
# down instead.
zembrel_recording_shell "$work"
export PATH="$work/bin:$PATH"

# start_platform NAME: a fresh local platform; its endpoint in $endpoint.
start_platform() {
    local status=0
    ASAN_OPTIONS=detect_leaks=0 zembrel_start_platform "$work" "$platform_program" "$1" || status=$?
    pids+=("$ZEMBREL_PLATFORM_PID")
    [ "$status" = 0 ] || fail "the local platform did not start"
    endpoint=$ZEMBREL_ENDPOINT
}

# The host's configuration, in the ANSI code page as the host writes it.
write_config() {
    { cat "$ZEMBREL_ROOT/tools/sample-config.ini"; printf '\n[Service]\nAdresse=%s\n' "$2"; } | sed 's/$/\r/' >"$1"
}

# wait_for_window NAME: the X window id of the visible window of that exact title.
wait_for_window() {
    timeout "$StepLimit" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}

wait_for_url() {
    for _ in $(seq $((StepLimit * 10))); do
        [ -s "$work/urls.txt" ] && return 0
        sleep 0.1
    done
    return 1
}

# button_centre NAME: "X Y", the centre of the dialog's button NAME in its client area, from the geometry that the
# layout file gives it.
button_centre() {
    awk -v name="$1" '
        /<widget / { inside = index($0, "name=\"" name "\"") > 0; next }
        inside && /<(x|y|width|height)>[0-9]+</ {
            tag = $0; sub(/^[ \t]*</, "", tag); sub(/>.*/, "", tag)
            value = $0; sub(/^[^>]*>/, "", value); sub(/<.*/, "", value)
            if (!(tag in rect)) rect[tag] = value
        }
        END { if ("height" in rect) printf "%d %d\n", rect["x"] + int(rect["width"] / 2), rect["y"] + int(rect["height"] / 2) }
    ' "$ZEMBREL_ROOT/dialog/UnitFicheQuorvane.ui"
}
read -r recuperer_x recuperer_y < <(button_centre btnDevisRecuperer) || fail "the layout gives « Récupérer le devis » no geometry"
read -r annuler_x annuler_y < <(button_centre btnAnnulerRecuperation) || fail "the layout gives « Annuler » no geometry"

# click WINDOW X Y: a click at a point of the dialog's client area, until the connector ends.
click() { click_until_ended "$connector_pid" "$@"; }

# run_connector LABEL COMMAND...: starts the connector in the background; its pid in $connector_pid.
run_connector() {
    local label=$1
    shift
    rm -f "$work/urls.txt"
    zembrel_wine_bounded "$StepLimit" "$@" >"$work/$label.log" 2>&1 &
    connector_pid=$!
    pids+=("$connector_pid")
}

# expect_status_zero WHAT: the connector ends, within the step limit, with exit status 0.
expect_status_zero() {
    local status=0
    wait "$connector_pid" || status=$?
    [ "$status" = 0 ] || fail "the connector ended with status $status $1"
}

# --- The argument count: Qt's own options count like any argument ---------------------------------------------
say "argument box: ConfigurateurZembrel.exe -reverse a b"
run_connector box wine "$exe" -reverse a.xml b.ini
box=$(wait_for_window ConfigurateurZembrel) || true
[ -n "$box" ] || fail "no message box for three arguments"
[ -z "$(xdotool search --onlyvisible --name '^Configurateur Zembrel$' 2>/dev/null)" ] || fail "the dialog opened"
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
expect_status_zero "after the box"

# --- zembrel-diag on a console of code page 850, as in a French cmd.exe ---------------------------------------------
say "zembrel-diag on a console of code page 850"
diag=$(winepath -w "$work/app/ConfigurateurZembrel/zembrel-diag.exe" 2>/dev/null)
absent=$(winepath -w "$work/absent.ini" 2>/dev/null)
# script gives Wine a terminal, so the program's standard output is a console; the escapes of Wine's console go.
# (The temporary folder's path has no blank, so cmd needs no quotes.)
zembrel_wine_bounded "$StepLimit" script -qec "wine cmd /c 'chcp 850 >nul & $diag $absent'" /dev/null \
    2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r' >"$work/diag-console.log" || true
grep -qx "Diagnostic du connecteur Quorvane $(zembrel_project_version)" "$work/diag-console.log" || fail "zembrel-diag printed no versioned header"
grep -q 'ÉCHEC' "$work/diag-console.log" || fail "zembrel-diag's « ÉCHEC » came out garbled on the console"
[ "$(zembrel_wine_bounded "$StepLimit" wine "$work/app/ConfigurateurZembrel/zembrel-diag.exe" --version 2>/dev/null | tr -d '\r')" \
    = "zembrel-diag $(zembrel_project_version)" ] || fail "zembrel-diag --version"

# --- zembrel-diag read by a French cmd.exe: through a pipe, from a file, at code pages 850 and 1252 -------------
# Wine's find and findstr read nothing from a pipe; more reads it as find, findstr and PowerShell do, in the
# console's output code page, and passes its bytes on to a file unchanged.
for cp in 850 1252; do
    say "zembrel-diag piped to more, redirected to a file and shown with type, at code page $cp"
    piped=$work/diag-piped-$cp.txt
    redirected=$work/diag-redirected-$cp.txt
    zembrel_wine_bounded "$StepLimit" script -qec "wine cmd /c 'chcp $cp >nul & $diag $absent | more > \
$(winepath -w "$piped" 2>/dev/null) & $diag $absent > $(winepath -w "$redirected" 2>/dev/null) & \
type $(winepath -w "$redirected" 2>/dev/null)'" /dev/null 2>/dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' \
        | tr -d '\r' >"$work/diag-type-$cp.log" || true
    [ -s "$redirected" ] || fail "zembrel-diag wrote nothing to a file at code page $cp"
    case $cp in
        850) capital_e_acute=$'\x90' ;;
        1252) capital_e_acute=$'\xc9' ;;
    esac
    grep -qa "${capital_e_acute}CHEC" "$redirected" || fail "« ÉCHEC » is not in code page $cp in the redirected output"
    cmp -s "$piped" "$redirected" || fail "what more read through the pipe at code page $cp is not the redirected output"
    [ "$(head -n1 "$redirected" | tail -c 2 | od -An -tx1 | tr -d ' ')" = 0d0a ] \
        || fail "the redirected output's lines do not end with CR LF"
    grep -q 'ÉCHEC' "$work/diag-type-$cp.log" || fail "type shows zembrel-diag's file garbled at code page $cp"
done

# --- zembrel-diag on a TLS failure: Qt's part of the reason, in French as the connector has it --------------------
say "zembrel-diag on a certificate that Windows does not trust"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls.key" -out "$work/tls.crt" -days 2 -subj /CN=127.0.0.1 \
    >"$work/openssl.log" 2>&1 || fail "no certificate for the TLS server"
timeout $((StepLimit * 2)) openssl s_server -accept 127.0.0.1:0 -cert "$work/tls.crt" -key "$work/tls.key" -www \
    >"$work/tls-server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^ACCEPT ' "$work/tls-server.log" && break
    sleep 0.1
done
tls_port=$(sed -n 's/^ACCEPT 127\.0\.0\.1://p' "$work/tls-server.log")
[ -n "$tls_port" ] || fail "the TLS server did not start"
write_config "$work/tls.ini" "https://127.0.0.1:$tls_port/classesQV/core/modules/webservice/wsquorvane_plinthor.php"
diag_status=0
zembrel_wine_bounded "$StepLimit" wine "$work/app/ConfigurateurZembrel/zembrel-diag.exe" \
    "$(winepath -w "$work/tls.ini" 2>/dev/null)" >"$work/diag-tls.log" 2>/dev/null || diag_status=$?
[ "$diag_status" = 2 ] || fail "zembrel-diag ended with status $diag_status on an untrusted certificate, not 2"
# The text is compared in its ASCII part: the code page of the redirected output is checked above.
grep -qa 'Le handshake SSL a' "$work/diag-tls.log" || fail "Qt's reason for the TLS failure is not in French"
! grep -qa 'SSL handshake failed' "$work/diag-tls.log" || fail "Qt's reason for the TLS failure is in English"

# --- The session start and « Récupérer le devis » ----------------------------------------------------------------
start_platform platform-windows
write_config "$work/quorvane.ini" "$endpoint"
handoff=$work/retour.xml
say "session start against $endpoint"
run_connector retrieve wine "$exe" "$(winepath -w "$handoff" 2>/dev/null)" "$(winepath -w "$work/quorvane.ini" 2>/dev/null)"
dialog=$(wait_for_window 'Configurateur Zembrel') || true
[ -n "$dialog" ] || fail "the dialog did not appear"
wait_for_url || fail "no address reached the shell"
url=$(head -n1 "$work/urls.txt")
case $url in
    "${endpoint%%/classesQV/*}/configurateur?session="*"&refProd="*"&refFourn="*) say "the shell got $url" ;;
    *) fail "the shell got an unexpected address: $url" ;;
esac
if [ -n "$screenshot" ]; then
    zembrel_photograph_window "$dialog" "$screenshot"
    say "screenshot: $screenshot"
fi
click "$dialog" "$recuperer_x" "$recuperer_y"
expect_status_zero "after « Récupérer le devis »"
[ -s "$handoff" ] || fail "no hand-off file"

# The same quote through the Linux connector, on a platform of its own (the same first reference), in UTF-8.
start_platform platform-linux
write_config "$work/linux.ini" "$endpoint"
rm -f "$work/urls.txt"
env "${ZEMBREL_RECORDING_ENV[@]}" ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 timeout "$StepLimit" \
    "$linux_connector" "$work/linux.xml" "$work/linux.ini" >"$work/linux-connector.log" 2>&1 &
connector_pid=$!
pids+=("$connector_pid")
linux_dialog=$(wait_for_window 'Configurateur Zembrel') || true
[ -n "$linux_dialog" ] || fail "the Linux connector's dialog did not appear"
wait_for_url || fail "the Linux connector handed no address to the shell"
click "$linux_dialog" "$recuperer_x" "$recuperer_y"
expect_status_zero "(Linux)"
# Both write CR LF after every line; only the code page differs.
iconv -f UTF-8 -t WINDOWS-1252 "$work/linux.xml" >"$work/expected.xml"
cmp "$work/expected.xml" "$handoff" || fail "the hand-off file is not the quote in Windows-1252 with CR LF"
grep -q $'D\xe9lai de fabrication' "$handoff" || fail "no Windows-1252 « é » in the hand-off file"
[ "$(tail -c 2 "$handoff" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "the hand-off file does not end with CR LF"
head -c 38 "$handoff" | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' || fail "the XML declaration changed"
say "hand-off file: $(wc -c <"$handoff") bytes, Windows-1252, CR LF, the same quote as on Linux"

# --- Cancel writes nothing ------------------------------------------------------------------------------------
say "cancel"
cancelled=$work/annule.xml
start_platform platform-cancel
write_config "$work/quorvane.ini" "$endpoint"
run_connector cancel wine "$exe" "$(winepath -w "$cancelled" 2>/dev/null)" "$(winepath -w "$work/quorvane.ini" 2>/dev/null)"
dialog=$(wait_for_window 'Configurateur Zembrel') || true
[ -n "$dialog" ] || fail "the dialog did not appear for the cancel"
wait_for_url || fail "no address reached the shell before the cancel"
click "$dialog" "$annuler_x" "$annuler_y"
expect_status_zero "after the cancel"
[ ! -e "$cancelled" ] || fail "the cancel wrote a hand-off file"

# --- Paths outside the ANSI code page, and the extended-length prefix ---------------------------------------------
# The host's paths are used exactly: an 8-bit copy would turn « Łódź » into the other, existing folder « Lódz »
# (Windows' best-fit mapping) and « 東京 » into « ?? », and would not find a configuration in « Αθήνα ».
retrieve_at() {
    local label=$1 handoff_arg=$2 config_arg=$3
    start_platform "platform-$label"
    write_config "$work/$label.ini" "$endpoint"
    mv "$work/$label.ini" "$config_folder/quorvane.ini"
    run_connector "$label" wine "$exe" "$handoff_arg" "$config_arg"
    dialog=$(wait_for_window 'Configurateur Zembrel') || true
    [ -n "$dialog" ] || fail "the dialog did not appear ($label)"
    wait_for_url || fail "no address reached the shell: the configuration was not read ($label)"
    click "$dialog" "$recuperer_x" "$recuperer_y"
    expect_status_zero "after « Récupérer le devis » ($label)"
}
config_folder=$work/Αθήνα
mkdir -p "$config_folder" "$work/Łódź/東京" "$work/Lódz"
# The folder's own Windows path is plain ASCII (mktemp); the rest is written here as the host would.
win_work=$(winepath -w "$work" 2>/dev/null)
say "paths outside the code page: Αθήνα\\quorvane.ini, Łódź\\retour.xml"
retrieve_at exact-paths "$win_work\\Łódź\\retour.xml" "$win_work\\Αθήνα\\quorvane.ini"
[ -s "$work/Łódź/retour.xml" ] || fail "no hand-off file at the path the host gave"
cmp "$work/expected.xml" "$work/Łódź/retour.xml" || fail "the hand-off file at the exact path is not the quote"
[ -z "$(ls -A "$work/Lódz")" ] || fail "something was written into the best-fit folder « Lódz »"
say "the extended-length prefix: \\\\?\\…\\Łódź\\東京\\retour.xml"
retrieve_at prefixed-path "\\\\?\\$win_work\\Łódź\\東京\\retour.xml" "\\\\?\\$win_work\\Αθήνα\\quorvane.ini"
cmp "$work/expected.xml" "$work/Łódź/東京/retour.xml" || fail "the hand-off file named with \\\\?\\ is not the quote"

# --- The system's proxy: Windows' own settings, loopback direct, a proxy that asks for a password --------------
say "zembrel-diag behind a proxy that asks for a password"
cat >"$work/proxy.py" <<'PY'
# A proxy that answers every request with 407 and writes one line per request it gets.
import http.server, socketserver, sys
class Proxy(http.server.BaseHTTPRequestHandler):
    def answer(self):
        print(self.command, self.path, flush=True)
        length = int(self.headers.get('Content-Length') or 0)
        if length:
            self.rfile.read(length)
        self.send_response(407, 'Proxy Authentication Required')
        self.send_header('Proxy-Authenticate', 'Basic realm="entreprise"')
        self.send_header('Content-Length', '0')
        self.end_headers()
    do_GET = do_POST = do_CONNECT = answer
    def log_message(self, *arguments):
        pass
server = socketserver.TCPServer(('127.0.0.1', 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
timeout $((StepLimit * 3)) python3 "$work/proxy.py" >"$work/proxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/proxy.log" ] && break
    sleep 0.1
done
proxy_port=$(head -n1 "$work/proxy.log")
[ -n "$proxy_port" ] || fail "the proxy did not start"
# Windows keeps the user's proxy (Settings, Network, Proxy) in this value: a version, a counter, the flags (direct and
# a named proxy), then the proxy and the exceptions, each after its length.
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
proxy_address=127.0.0.1:$proxy_port
connection_settings=46000000$(le32 1)$(le32 3)$(le32 ${#proxy_address})$(printf '%s' "$proxy_address" | od -An -tx1 | tr -d ' \n')$(le32 0)$(le32 0)
connections='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections'
zembrel_wine_bounded "$StepLimit" wine reg add "$connections" /v DefaultConnectionSettings /t REG_BINARY \
    /d "$connection_settings" /f >/dev/null 2>&1 || fail "the proxy could not be set"
write_config "$work/proxied.ini" "http://quorvane.example.invalid/classesQV/core/modules/webservice/wsquorvane_plinthor.php"
diag_status=0
zembrel_wine_bounded "$StepLimit" wine "$work/app/ConfigurateurZembrel/zembrel-diag.exe" \
    "$(winepath -w "$work/proxied.ini" 2>/dev/null)" >"$work/diag-proxied.log" 2>/dev/null || diag_status=$?
[ "$diag_status" = 2 ] || fail "zembrel-diag ended with status $diag_status behind the proxy, not 2"
grep -q '^POST http://quorvane.example.invalid/' "$work/proxy.log" || fail "the request did not go through the proxy"
# (The file is in the console's code page: the pattern keeps to ASCII, and C's locale lets "." match any byte.)
LC_ALL=C grep -qa "127\.0\.0\.1:$proxy_port .* demande une authentification (Basic)" "$work/diag-proxied.log" \
    || fail "no French reason naming the proxy for its 407"
say "loopback goes direct, whatever the proxy"
start_platform platform-proxy
write_config "$work/loopback.ini" "$endpoint"
diag_status=0
zembrel_wine_bounded "$StepLimit" wine "$work/app/ConfigurateurZembrel/zembrel-diag.exe" \
    "$(winepath -w "$work/loopback.ini" 2>/dev/null)" >"$work/diag-loopback.log" 2>/dev/null || diag_status=$?
[ "$diag_status" = 0 ] || fail "zembrel-diag ended with status $diag_status on 127.0.0.1 with a proxy set"
! grep -q '127\.0\.0\.1' "$work/proxy.log" || fail "a request to 127.0.0.1 went through the proxy"
zembrel_wine_bounded "$StepLimit" wine reg delete "$connections" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true

# --- Scaled screens: 125 % and 150 % -----------------------------------------------------------------------------
# set_prefix_value KEY NAME TYPE VALUE, or KEY NAME alone to delete it. A process started afterwards reads it.
set_prefix_value() {
    if [ $# -eq 2 ]; then
        zembrel_wine_bounded "$StepLimit" wine reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
    else
        zembrel_wine_bounded "$StepLimit" wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 \
            || fail "the prefix's $2 could not be set"
    fi
}
set_density() {
    set_prefix_value 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$1"
}

# Arithmetic on ratios, in C's number format: this shell runs under the French locale meant for Wine, and Qt reads
# QT_SCALE_FACTOR with a decimal point.
calc() {
    LC_ALL=C awk "BEGIN { printf \"$1\", $2 }"
}

# scaled_dialog LABEL DPI PICTURE: the dialog at DPI pixels per inch of Qt's reckoning, photographed into
# PICTURE, then cancelled; its client area must be the layout's 399 × 188 scaled.
scaled_dialog() {
    local label=$1 dpi=$2 picture=$3 ratio width height geometry
    ratio=$(calc %g "$dpi / 96")
    width=$(calc %d "399 * $ratio + 0.5")
    height=$(calc %d "188 * $ratio + 0.5")
    start_platform "platform-$label"
    write_config "$work/quorvane.ini" "$endpoint"
    run_connector "$label" wine "$exe" "$(winepath -w "$work/$label.xml" 2>/dev/null)" \
        "$(winepath -w "$work/quorvane.ini" 2>/dev/null)"
    dialog=$(wait_for_window 'Configurateur Zembrel') || true
    [ -n "$dialog" ] || fail "the dialog did not appear ($label)"
    wait_for_url || fail "no address reached the shell ($label)"
    geometry=$(xdotool getwindowgeometry "$dialog" | sed -n 's/^ *Geometry: //p')
    [ "$geometry" = "${width}x${height}" ] || fail "the dialog is $geometry at $dpi dpi, not ${width}x${height} ($label)"
    zembrel_photograph_window "$dialog" "$picture"
    click "$dialog" "$(calc %d "$annuler_x * $ratio")" "$(calc %d "$annuler_y * $ratio")"
    expect_status_zero "after the cancel ($label)"
    [ ! -e "$work/$label.xml" ] || fail "the cancel wrote a hand-off file ($label)"
}

for dpi in 120 144; do
    say "a screen at $dpi dpi"
    scaled_picture=$work/dialog-${dpi}dpi.png
    [ -n "$screenshot" ] && scaled_picture=${screenshot%.png}-${dpi}dpi.png
    set_density "$dpi"
    scaled_dialog "windows-$dpi" "$dpi" "$scaled_picture"
    set_density 96
    # The suites scale through QT_SCALE_FACTOR, a process at a time: it must draw what the display setting draws.
    set_prefix_value 'HKCU\Environment' QT_SCALE_FACTOR REG_SZ "$(calc %g "$dpi / 96")"
    scaled_dialog "qt-$dpi" "$dpi" "$work/qt-${dpi}dpi.png"
    set_prefix_value 'HKCU\Environment' QT_SCALE_FACTOR
    differing=$(compare -metric AE "$scaled_picture" "$work/qt-${dpi}dpi.png" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "at $dpi dpi QT_SCALE_FACTOR draws another dialog than the display setting ($differing pixels)"
    say "$dpi dpi: $(identify -format '%wx%h' "$scaled_picture"), the same as with QT_SCALE_FACTOR; screenshot: $scaled_picture"
done

say "passed"
