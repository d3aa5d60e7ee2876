# shellcheck shell=bash
# ConfigurateurZembrel: the Windows build of the connector and zembrel-diag, and its zip (sourced by
# tools/windows.sh, not run).
# SPDX-License-Identifier: MIT

ZEMBREL_WINDOWS_BUILD=$ZEMBREL_ROOT/build-windows
ZEMBREL_WINDOWS_VERSION=$(zembrel_project_version)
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

# Every part of the zip and every library linked into its programs, with the notices that must travel with it
# (files under licences/). The packaging fails when a file of the zip belongs to no component, when a library's
# mark is found in a program without a component to answer for it, or when a component's notice is missing.
#   carried:  NAME|FILES (patterns, from the zip's folder)|NOTICES
#   linked:   NAME|A TEXT ITS CODE LEAVES IN A PROGRAM|NOTICES
ZEMBREL_WINDOWS_CARRIED=(
    "ConfigurateurZembrel|ConfigurateurZembrel.exe zembrel-diag.exe LISEZMOI.txt kit/*|ConfigurateurZembrel-LICENSE.txt"
    "Qt|Qt6*.dll platforms/*.dll styles/*.dll tls/*.dll imageformats/*.dll|Qt/LGPL-3.0-only.txt Qt/GPL-3.0-only.txt Qt/copyright"
    "Qt's French texts|translations/qtbase_fr.qm|Qt-translations-copyright.txt GPL-3.txt"
    "GCC runtime|libgcc_s_seh-1.dll libstdc++-6.dll|GCC-runtime-copyright.txt GPL-3.txt"
    "winpthreads|libwinpthread-1.dll|mingw-w64-copyright.txt"
)
ZEMBREL_WINDOWS_LINKED=(
    "expat|expat_2.|expat-COPYING.txt"
    "mingw-w64 start-up code|Mingw-w64 runtime failure|mingw-w64-copyright.txt"
)

# zembrel_check_notices FOLDER: the zip's folder, as it will be packed.
zembrel_check_notices() {
    local folder=$1 entry name patterns notices notice file pattern found mark program missing=0
    local -A owner=()
    for entry in "${ZEMBREL_WINDOWS_CARRIED[@]}"; do
        IFS='|' read -r name patterns notices <<<"$entry"
        for pattern in $patterns; do
            for file in "$folder"/$pattern; do
                [ -e "$file" ] && owner[${file#"$folder"/}]=$name
            done
        done
        for notice in $notices; do
            [ -s "$folder/licences/$notice" ] || { echo "The zip carries $name without licences/$notice." >&2; missing=1; }
        done
    done
    while IFS= read -r -d '' file; do
        file=${file#"$folder"/}
        case $file in licences/*) continue ;; esac
        [ -n "${owner[$file]:-}" ] || { echo "The zip carries $file, which no component answers for." >&2; missing=1; }
    done < <(find "$folder" -type f -print0)
    for entry in "${ZEMBREL_WINDOWS_LINKED[@]}"; do
        IFS='|' read -r name mark notices <<<"$entry"
        found=
        for program in "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll; do
            grep -qaF "$mark" "$program" && found=${program#"$folder"/} && break
        done
        [ -n "$found" ] || continue
        for notice in $notices; do
            [ -s "$folder/licences/$notice" ] || { echo "$found links $name without licences/$notice." >&2; missing=1; }
        done
    done
    return "$missing"
}

# A text for Windows users from standard input: Notepad reads it best with a byte order mark and CR LF line ends.
zembrel_windows_text() {
    printf '\xef\xbb\xbf'
    sed 's/$/\r/'
}

# "NAME VERSION" of the Debian source package that built the installed package $1.
zembrel_debian_source() {
    dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}

# The index of licences/, in French for the integrator: each component, its terms, its notices and where its
# source is. zembrel_licence_index EXPAT-VERSION
zembrel_licence_index() {
    local qt_version translations gcc mingw
    qt_version=$(zembrel_host_qt_version)
    translations=$(zembrel_debian_source qt6-translations-l10n)
    gcc=$(zembrel_debian_source gcc-mingw-w64-x86-64-posix-runtime)
    mingw=$(zembrel_debian_source mingw-w64-x86-64-dev)
    cat <<TEXT
Licences des composants livrés avec ConfigurateurZembrel
========================================================

Chaque composant vient de Debian 12, sans modification : les DLL de GCC et de mingw-w64 telles que Debian
les fournit, Qt et expat compilés pour Windows depuis leur paquet source Debian. Le code source de chacun est
celui du paquet source indiqué (par exemple « apt-get source qt6-base=${qt_version} »).

ConfigurateurZembrel.exe et zembrel-diag.exe
    Licence MIT : ConfigurateurZembrel-LICENSE.txt.

Qt ${qt_version%%+*} : Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Network.dll et les DLL des dossiers
platforms, styles, tls et imageformats
    GNU LGPL version 3 : Qt/LGPL-3.0-only.txt, qui complète la GNU GPL version 3 : Qt/GPL-3.0-only.txt.
    Qt/copyright donne la licence de chaque partie, dont les bibliothèques compilées dans les DLL de Qt
    (PCRE2, zlib, HarfBuzz, FreeType, libpng, double-conversion…).
    Source : paquet Debian qt6-base ${qt_version}. Les programmes chargent Qt en DLL : une autre version
    compatible de Qt compilée par vos soins peut les remplacer.

Textes français de Qt : translations/qtbase_fr.qm
    GNU GPL version 3 avec l'exception Qt 1.0 : Qt-translations-copyright.txt et GPL-3.txt.
    Source : paquet Debian ${translations% *} ${translations#* }.

expat ${1%%-*}, compilé dans les deux programmes
    Licence MIT : expat-COPYING.txt.
    Source : paquet Debian expat ${1}.

Environnement d'exécution de GCC : libgcc_s_seh-1.dll, libstdc++-6.dll (et les parties de libgcc compilées
dans les programmes)
    GNU GPL version 3 avec la « GCC Runtime Library Exception » version 3.1 : GCC-runtime-copyright.txt et
    GPL-3.txt.
    Source : paquet Debian ${gcc% *} ${gcc#* }.

winpthreads : libwinpthread-1.dll, et le code de démarrage de mingw-w64 compilé dans les programmes
    Licences de type MIT et domaine public : mingw-w64-copyright.txt.
    Source : paquet Debian ${mingw% *} ${mingw#* }.
TEXT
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

    # Qt under the LGPL 3 (the texts its parts refer to, and Debian's record of which part is under which, the
    # libraries built into Qt's DLLs included); its French texts under the GPL 3 with Qt's exception; the GCC
    # runtime under the GPL 3 with its runtime exception; winpthreads and mingw-w64's start-up code under their
    # MIT-style and public-domain terms; expat, linked into both programs, under its MIT licence; the connector
    # under its own. Debian's copyright files name the GPL's text by a path of a Debian system: it travels too.
    local licences=$stage/$folder/licences expat_version
    expat_version=$(cat "$ZEMBREL_WINDOWS_CACHE/expat-version")
    mkdir -p "$licences/Qt"
    cp "$qt/licences/"* "$licences/Qt/"
    cp /usr/share/doc/qt6-translations-l10n/copyright "$licences/Qt-translations-copyright.txt"
    cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/GCC-runtime-copyright.txt"
    cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licences/mingw-w64-copyright.txt"
    cp /usr/share/common-licenses/GPL-3 "$licences/GPL-3.txt"
    cp "$(zembrel_unpacked_source expat "$expat_version")/COPYING" "$licences/expat-COPYING.txt"
    cp "$ZEMBREL_ROOT/LICENSE" "$licences/ConfigurateurZembrel-LICENSE.txt"
    zembrel_licence_index "$expat_version" | zembrel_windows_text >"$licences/LISEZMOI.txt"

    # resources/windows/LISEZMOI.txt with the project's version, as the build wrote it.
    zembrel_windows_text <"$ZEMBREL_WINDOWS_BUILD/LISEZMOI.txt" >"$stage/$folder/LISEZMOI.txt"

    # The integration kit as the repository keeps it: its files are already in the encodings that Windows reads
    # them in (exemple.ini in Windows-1252, the scripts with their own line ends), so they are copied byte for byte.
    mkdir -p "$stage/$folder/kit"
    cp "$ZEMBREL_ROOT"/kit/* "$stage/$folder/kit/"
    zembrel_check_notices "$stage/$folder" || { echo "The zip is not written: a component lacks its notice." >&2; return 1; }

    (cd "$stage" && TZ=UTC zip -q -r -X "$ZEMBREL_WINDOWS_ZIP" "$folder")
    echo "Windows zip: ${ZEMBREL_WINDOWS_ZIP#"$ZEMBREL_ROOT"/} ($(du -k "$ZEMBREL_WINDOWS_ZIP" | cut -f1) kB, $(du -sk "$stage/$folder" | cut -f1) kB unpacked)"
}
