# shellcheck shell=bash
# ConfigurateurZembrel: the Wine that the Windows suites and the end-to-end run use (sourced, not run).
# A prefix of its own, a French locale (fr-FR, ANSI code page 1252) compiled into a folder of its own,
# Debian's fonts-wine faces in the prefix, no Wine debug output, and a time limit on every Wine step.
# SPDX-License-Identifier: MIT

ZEMBREL_WINE_HOME=${ZEMBREL_WINE_HOME:-$ZEMBREL_ROOT/build-windows/wine}
export WINEPREFIX=$ZEMBREL_WINE_HOME/prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts when the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LOCPATH=$ZEMBREL_WINE_HOME/locale
# (This shell cannot load the locale yet: it is for Wine.)
{ export LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8; } 2>/dev/null
ZEMBREL_WINE_TIMEOUT=${ZEMBREL_WINE_TIMEOUT:-240}

# zembrel_wine_bounded SECONDS COMMAND...: a Wine step that cannot hang longer than SECONDS.
zembrel_wine_bounded() {
    local limit=$1
    shift
    timeout --kill-after=10 "$limit" "$@"
}

zembrel_wine_locale() {
    [ -f "$LOCPATH/fr_FR.UTF-8/LC_CTYPE" ] && return 0
    mkdir -p "$LOCPATH"
    localedef -i fr_FR -f UTF-8 "$LOCPATH/fr_FR.UTF-8"
}

# Makes the prefix once: Wine's own set-up, then the fonts-wine faces where Windows keeps its fonts.
zembrel_wine_prefix() {
    zembrel_wine_locale
    [ -f "$WINEPREFIX/zembrel-ready" ] && return 0
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    zembrel_wine_bounded 180 wineboot --init
    zembrel_wine_bounded 60 wineserver --wait
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine passes no QT_ variable of the Linux environment on, so the prefix's own environment holds it: Qt Test
    # writes to standard output, not to the debugger's log, where no console is behind the output.
    zembrel_wine_bounded 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null
    zembrel_wine_bounded 60 wineserver --wait
    touch "$WINEPREFIX/zembrel-ready"
}

# Ends every process of the prefix and waits for its wine server to go.
zembrel_wine_stop() {
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
}

# WINEPATH from the Unix folders of ZEMBREL_WINE_DLL_PATH (colon-separated), on Wine's drive Z:.
zembrel_wine_dll_path() {
    local folder path=
    local IFS=:
    for folder in ${ZEMBREL_WINE_DLL_PATH:-}; do
        path+="Z:${folder//\//\\};"
    done
    [ -n "$path" ] && export WINEPATH="${path%;}"
    return 0
}
