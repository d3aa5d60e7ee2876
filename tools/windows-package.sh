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
