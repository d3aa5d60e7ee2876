#!/usr/bin/env bash
# ConfigurateurZembrel: the integration kit of the zip run as an integrator runs it, under Wine and Xvfb.
#
#   tools/windows-kit.sh ZIP PLATFORM
#
# kit\hote-exemple.cmd from the unpacked zip runs in Wine's cmd against the local platform (PLATFORM, the Linux
# build's quorvane-plateforme), on a configuration made from kit\exemple.ini with its Adresse line enabled. The
# user is played from outside: the configurator page's form posted as the page posts it, then a click on a button
# of the dialog. Checked: a retrieval after « Enregistrer la configuration » (the reference, the saved state and the
# accented labels of the quote, read in Windows-1252), a retrieval without it (the default configuration), and a
# cancel that finds the hand-off file of an earlier run deleted (status 1). PowerShell does not run under Wine and
# Debian packages none, so the .ps1 is not run: its reading step, the same .NET calls one for one
# (tests/kit/hote_dotnet.cs), runs under Mono on the first hand-off file, and must agree with the .cmd sample.
# SPDX-License-Identifier: MIT
set -euo pipefail
ZEMBREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zip=$(readlink -f "$1")
platform_program=$(readlink -f "$2")

ZEMBREL_RUN_NAME=windows-kit
source "$ZEMBREL_ROOT/tools/wine-zip-run.sh"
kit=$work/app/ConfigurateurZembrel/kit
for file in exemple.ini hote-exemple.cmd hote-exemple.ps1 lire-retour.js; do
    [ -s "$kit/$file" ] || fail "the zip holds no ConfigurateurZembrel/kit/$file"
done

# Wine's shell opens web pages with xdg-open: the recording one writes the address down instead.
zembrel_recording_shell "$work"
export PATH="$work/bin:$PATH"

ASAN_OPTIONS=detect_leaks=0 zembrel_start_platform "$work" "$platform_program" || fail "the local platform did not start"
pids+=("$ZEMBREL_PLATFORM_PID")
endpoint=$ZEMBREL_ENDPOINT

# The kit's own example, its commented Adresse line turned into the local platform's (bytes kept: Windows-1252).
LC_ALL=C sed "s|^;Adresse=.*|Adresse=$endpoint\r|" "$kit/exemple.ini" >"$work/devis.ini"
LC_ALL=C grep -q "^Adresse=$endpoint" "$work/devis.ini" || fail "kit\\exemple.ini has no ;Adresse= line to enable"

win() { winepath -w "$1" 2>/dev/null; }

# run_sample LABEL: hote-exemple.cmd in the background, its output (in the console's code page) in LABEL.out.
run_sample() {
    rm -f "$work/urls.txt"
    zembrel_wine_bounded "$StepLimit" wine cmd /c "$(win "$kit/hote-exemple.cmd")" "$(win "$work/devis.ini")" \
        "$(win "$work/retour.xml")" >"$work/$1.out" 2>"$work/$1.log" &
    sample_pid=$!
    pids+=("$sample_pid")
}

# The names of the windows shown on the display, for a message.
visible_windows() {
    local names
    names=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | paste -sd, -)
    echo "${names:-none}"
}

# wait_for_session LABEL: the dialog once its session has started, the configurator page's address in $url; false
# when no dialog appeared.
wait_for_session() {
    dialog=$(timeout "$StepLimit" xdotool search --sync --onlyvisible --name '^Configurateur Zembrel$' 2>/dev/null \
        | head -n1) || true
    [ -n "$dialog" ] || return 1
    for _ in $(seq $((StepLimit * 10))); do
        [ -s "$work/urls.txt" ] && break
        sleep 0.1
    done
    url=$(head -n1 "$work/urls.txt" 2>/dev/null) || fail "no address reached the shell ($1)"
}

# start_session LABEL: the sample started, then its dialog once the session is open. Wine has now and then shown no
# window for a minute: the windows on the display are told, and the sample is stopped and started once more.
start_session() {
    run_sample "$1"
    wait_for_session "$1" && return 0
    say "no dialog within $StepLimit s ($1); windows on the display: $(visible_windows); the sample is started once more"
    kill "$sample_pid" 2>/dev/null || true
    zembrel_wine_stop
    wait "$sample_pid" 2>/dev/null || true
    run_sample "$1"
    wait_for_session "$1" || fail "the dialog did not appear ($1); windows on the display: $(visible_windows)"
}

# click X Y: a point of the dialog's client area, until the sample ends.
click() { click_until_ended "$sample_pid" "$dialog" "$@"; }

# expect_sample LABEL STATUS: the sample ends with STATUS; its output, decoded from code page 850, in $output.
expect_sample() {
    local status=0
    wait "$sample_pid" || status=$?
    output=$(iconv -f CP850 -t UTF-8 "$work/$1.out" | tr -d '\r') || fail "the sample's output is not in code page 850 ($1)"
    [ "$status" = "$2" ] || fail "hote-exemple.cmd ended with status $status, not $2 ($1): $output"
}

expect_line() {
    grep -qxF -- "$2" <<<"$output" || fail "the sample did not print « $2 » ($1); it printed: $output"
}

# --- A configuration saved on the page, then « Récupérer le devis » ----------------------------------------------
say "a saved configuration, retrieved"
start_session saved
query=${url#*\?}
curl -sf -o /dev/null --data "$query&modele=basculante&largeur=3000&hauteur=2100&coloris=chene&motorisation=connectee&hublots=2&quantite=1" \
    "${endpoint%%/classesQV/*}/configurateur/enregistrer" || fail "the configurator page's form was refused"
# « Récupérer le devis »: x 24, y 137, 160 × 33 in the layout.
click 104 153
expect_sample saved 0
nbsp=$'\u00a0'
expect_line saved "Devis récupéré${nbsp}: référence DEV-000001, type DEV."
expect_line saved "Configuration enregistrée par l'utilisateur."
expect_line saved "  Modèle${nbsp}: Porte basculante"
expect_line saved "  Coloris${nbsp}: Chêne doré"
expect_line saved "  Motorisation${nbsp}: Motorisation connectée"
[ -s "$work/retour.xml" ] || fail "no hand-off file after the retrieval"
LC_ALL=C grep -q $'Ch\xeane dor\xe9' "$work/retour.xml" || fail "the hand-off file is not in Windows-1252"
say "the sample read DEV-000001, its saved state and its accented labels"

say "the PowerShell sample's .NET reading step, under Mono, on the same file"
if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
    fail "Mono is missing (Debian: mono-mcs mono-runtime libmono-system-xml4.0-cil libmono-i18n-west4.0-cil)"
fi
mcs -nologo -out:"$work/hote_dotnet.exe" -r:System.Xml.dll "$ZEMBREL_ROOT/tests/kit/hote_dotnet.cs" >"$work/mcs.log" 2>&1 \
    || fail "tests/kit/hote_dotnet.cs did not compile"
output=$(mono "$work/hote_dotnet.exe" "$work/retour.xml" 1252 2>"$work/mono.log") \
    || fail "the .NET reading step failed: $output"
expect_line dotnet "Devis récupéré${nbsp}: référence DEV-000001, type DEV."
expect_line dotnet "etat=enregistree"
expect_line dotnet "  Coloris${nbsp}: Chêne doré"
expect_line dotnet "XmlDocument.Load: XmlException"

# --- « Récupérer le devis » without « Enregistrer la configuration » ----------------------------------------------
say "the default configuration, retrieved"
start_session default
click 104 153
expect_sample default 0
expect_line default "Devis récupéré${nbsp}: référence DEV-000002, type DEV."
expect_line default "Configuration par défaut${nbsp}: «${nbsp}Enregistrer la configuration${nbsp}» n'a pas été cliqué."

# --- A cancel: the hand-off file of the run before is gone, nothing replaces it ------------------------------------
say "a cancel after an earlier retrieval"
[ -s "$work/retour.xml" ] || fail "the earlier hand-off file is missing"
start_session cancel
# « Annuler et ne rien récupérer »: x 209, y 139, 160 × 30.
click 289 154
expect_sample cancel 1
expect_line cancel "Annulé${nbsp}: aucun devis récupéré."
[ ! -e "$work/retour.xml" ] || fail "the hand-off file of the earlier run was not deleted by the sample"

say "passed"
