# ConfigurateurZembrel: the Windows build of the connector and zembrel-diag, and its zip (sourced by
# tools/windows.sh, not run).
# SPDX-License-Identifier: MIT

ZEMBREL_WINDOWS_BUILD=$ZEMBREL_ROOT/build-windows
ZEMBREL_WINDOWS_VERSION=1.0.0.0
ZEMBREL_WINDOWS_ZIP=$ZEMBREL_WINDOWS_BUILD/ConfigurateurZembrel-$ZEMBREL_WINDOWS_VERSION-win64.zip

zembrel_windows_build() {
    ZEMBREL_WINDOWS_PREFIXES="$(zembrel_qt_prefix);$(zembrel_expat_prefix)"
    export ZEMBREL_WINDOWS_PREFIXES
    cmake --preset windows -S "$ZEMBREL_ROOT"
    cmake --build --preset windows --parallel "$ZEMBREL_WINDOWS_JOBS"
}

# The mingw-w64 runtime DLL of that name, as the compiler finds it.
zembrel_mingw_runtime() {
    readlink -f "$("$ZEMBREL_MINGW-g++-posix" -print-file-name="$1")"
}

# What the two programs need beside them, without windeployqt: Qt's four libraries and the plugins they load
# (the Windows platform, the native style, TLS through Schannel, the .ico reader), the mingw-w64 runtime,
# Qt's French texts, the licence texts, and the integrator's notes.
zembrel_windows_zip() {
    local qt stage folder=ConfigurateurZembrel dll plugin
    qt=$(zembrel_qt_prefix)
    stage=$ZEMBREL_WINDOWS_BUILD/zip
    rm -rf "$stage" "$ZEMBREL_WINDOWS_ZIP"
    mkdir -p "$stage/$folder"/{platforms,styles,tls,imageformats,translations,licences}
    cp "$ZEMBREL_WINDOWS_BUILD/bin/ConfigurateurZembrel.exe" "$ZEMBREL_WINDOWS_BUILD/bin/zembrel-diag.exe" "$stage/$folder/"
    for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do
        cp "$qt/bin/$dll.dll" "$stage/$folder/"
    done
    for plugin in platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend tls/qcertonlybackend \
        imageformats/qico; do
        cp "$qt/plugins/$plugin.dll" "$stage/$folder/$plugin.dll"
    done
    for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
        cp "$(zembrel_mingw_runtime "$dll")" "$stage/$folder/"
    done
    "$ZEMBREL_MINGW-strip" "$stage/$folder"/*.dll "$stage/$folder"/*/*.dll
    cp /usr/share/qt6/translations/qtbase_fr.qm "$stage/$folder/translations/"

    # Qt under the LGPL 3 (the texts its parts refer to, and Debian's record of which part is under which); the GCC
    # runtime under the GPL 3 with its runtime exception; winpthreads under its MIT-style licence.
    local licences=$stage/$folder/licences
    mkdir -p "$licences/Qt"
    cp "$qt/licences/"* "$licences/Qt/"
    cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/GCC-runtime-copyright.txt"
    cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licences/mingw-w64-copyright.txt"

    # Notepad reads the notes best with a byte order mark and CR LF line ends.
    printf '\xef\xbb\xbf' >"$stage/$folder/LISEZMOI.txt"
    sed 's/$/\r/' "$ZEMBREL_ROOT/resources/windows/LISEZMOI.txt" >>"$stage/$folder/LISEZMOI.txt"

    (cd "$stage" && TZ=UTC zip -q -r -X "$ZEMBREL_WINDOWS_ZIP" "$folder")
    echo "Windows zip: ${ZEMBREL_WINDOWS_ZIP#"$ZEMBREL_ROOT"/} ($(du -k "$ZEMBREL_WINDOWS_ZIP" | cut -f1) kB, $(du -sk "$stage/$folder" | cut -f1) kB unpacked)"
}

# The Windows suites under Wine (CTest label "windows") on a display of their own, then the end-to-end run from
# the zip against the local platform of the Linux test build (preset asan, which tools/test.sh has just built).
# Every Wine step has a time limit; the wine server and Xvfb are stopped whatever happens.
zembrel_windows_test() {
    local linux_build display_file status=0
    linux_build=$(zembrel_build_dir asan)
    if [ ! -x "$linux_build/bin/quorvane-plateforme" ] || [ ! -x "$linux_build/bin/ConfigurateurZembrel" ]; then
        zembrel_build_targets asan quorvane-plateforme ConfigurateurZembrel
    fi
    display_file=$(mktemp)
    (
        # A fresh prefix for every run; a wine server left on the old one goes first.
        export ZEMBREL_WINE_HOME=$ZEMBREL_WINDOWS_BUILD/wine
        source "$ZEMBREL_ROOT/tools/wine-common.sh"
        [ -d "$WINEPREFIX" ] && zembrel_wine_stop
        rm -rf "$ZEMBREL_WINE_HOME"
        exec 3>"$display_file"
        Xvfb -displayfd 3 -screen 0 800x500x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        exec 3>&-
        trap 'zembrel_wine_stop; kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
        for _ in $(seq 100); do
            [ -s "$display_file" ] && break
            sleep 0.1
        done
        export DISPLAY=":$(head -n1 "$display_file")"
        echo "Windows suites under Wine (display $DISPLAY)"
        zembrel_wine_prefix >/dev/null 2>&1
        # One wine server for the whole run: its services start once, before the suites and outside their output.
        wineserver -p
        zembrel_wine_bounded 60 wine cmd /c exit >/dev/null 2>&1 || true
        ctest --test-dir "$ZEMBREL_WINDOWS_BUILD" -L windows --output-on-failure --parallel 4 --timeout 300
    ) || status=$?
    rm -f "$display_file"
    [ "$status" = 0 ] || return "$status"
    "$ZEMBREL_ROOT/tools/windows-e2e.sh" "$ZEMBREL_WINDOWS_ZIP" "$linux_build/bin/quorvane-plateforme" \
        "$linux_build/bin/ConfigurateurZembrel" "$ZEMBREL_WINDOWS_BUILD/e2e/dialog.png"
}
