# shellcheck shell=bash
# ConfigurateurZembrel: Qt and expat cross-built for Windows from Debian's source packages, into a cache
# outside the checkout (sourced by tools/windows.sh, not run).
# SPDX-License-Identifier: MIT

# shellcheck disable=SC2034 # installed by tools/windows.sh
ZEMBREL_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    dpkg-dev xz-utils zip unzip wine64 wine locales fonts-wine xvfb xauth xdotool imagemagick openssl python3
)
ZEMBREL_MINGW=x86_64-w64-mingw32
ZEMBREL_TOOLCHAIN=$ZEMBREL_ROOT/cmake/mingw-w64-x86_64.cmake
ZEMBREL_WINDOWS_CACHE=${ZEMBREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/configurateur-zembrel/windows}
ZEMBREL_WINDOWS_JOBS=${ZEMBREL_WINDOWS_JOBS:-$(nproc)}
# What the first cross-build of Qt costs, as measured; said wherever a script is about to start it.
ZEMBREL_WINDOWS_QT_BUILD_TIME="272 s measured with 10 jobs on a 15-core machine"

# The Windows Qt must be the version of Debian's host tools (moc, rcc, uic), which its build runs.
zembrel_host_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev
}

# Options of the Windows qtbase. OpenGL off needs INPUT_opengl (FEATURE_opengl=OFF fails the configure);
# Debian's tarball has no wintab, hence no tablet events; direct2d stays on, qwindows.dll links with it.
ZEMBREL_QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DINPUT_opengl=no
    -DFEATURE_tabletevent=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_openssl=OFF
    -DFEATURE_schannel=ON
    -DFEATURE_testlib=ON
)

# expat as a static library: no extra DLL beside the connector.
ZEMBREL_EXPAT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DEXPAT_SHARED_LIBS=OFF
    -DEXPAT_BUILD_TOOLS=OFF
    -DEXPAT_BUILD_EXAMPLES=OFF
    -DEXPAT_BUILD_TESTS=OFF
    -DEXPAT_BUILD_DOCS=OFF
    -DEXPAT_BUILD_FUZZERS=OFF
)

# A cached build is named after what made it: version, options, toolchain file and compiler.
zembrel_build_key() {
    local version=$1
    shift
    {
        printf '%s\n' "$version" "$@"
        cat "$ZEMBREL_TOOLCHAIN"
        "$ZEMBREL_MINGW-g++-posix" --version | head -n 1
    } | sha256sum | cut -c 1-12
}

zembrel_qt_prefix() {
    local version
    version=$(zembrel_host_qt_version)
    echo "$ZEMBREL_WINDOWS_CACHE/qt-${version%%+*}-$(zembrel_build_key "$version" "${ZEMBREL_QT_OPTIONS[@]}")"
}

# The versions of the source package expat in the system's sources, newest first.
zembrel_expat_versions() {
    zembrel_apt_private apt-cache showsrc expat 2>/dev/null | sed -n 's/^Version: //p' | sort -rVu
}

zembrel_expat_prefix() {
    local version
    version=$(cat "$ZEMBREL_WINDOWS_CACHE/expat-version" 2>/dev/null || true)
    [ -n "$version" ] || return 1
    echo "$ZEMBREL_WINDOWS_CACHE/expat-${version%%-*}-$(zembrel_build_key "$version" "${ZEMBREL_EXPAT_OPTIONS[@]}")"
}

# --- Source packages through a private apt list folder ---------------------------------------------------
# The system's own sources give the entries (same URIs, suites, components and keyring) as deb-src, in a
# folder of ours; the system's apt configuration and lists stay untouched.
ZEMBREL_APT_DIR=$ZEMBREL_WINDOWS_CACHE/apt

zembrel_write_source_entries() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # deb822 stanzas: keep each one whose types include deb, as deb-src.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && !/(^|\n)Enabled:[[:space:]]*no/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
    done >"$ZEMBREL_APT_DIR/sources.d/system.sources"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
    done >"$ZEMBREL_APT_DIR/sources.d/system.list"
}

# zembrel_apt_private apt-get|apt-cache ARGUMENTS...
zembrel_apt_private() {
    local command=$1
    shift
    "$command" -o Dir::Etc::SourceList=/dev/null \
        -o Dir::Etc::SourceParts="$ZEMBREL_APT_DIR/sources.d" \
        -o Dir::State::Lists="$ZEMBREL_APT_DIR/lists" \
        -o Dir::Cache="$ZEMBREL_APT_DIR/cache" \
        "$@"
}

zembrel_apt_source_lists() {
    [ -f "$ZEMBREL_APT_DIR/updated" ] && return 0
    mkdir -p "$ZEMBREL_APT_DIR/sources.d" "$ZEMBREL_APT_DIR/lists/partial" "$ZEMBREL_APT_DIR/cache/archives/partial"
    zembrel_write_source_entries
    # A third-party entry without sources fails its own index only; the source lookups below say what is missing.
    zembrel_apt_private apt-get update || echo "Some source indexes could not be read (see above)." >&2
    touch "$ZEMBREL_APT_DIR/updated"
}

# Downloads and unpacks a source package once: zembrel_unpacked_source NAME VERSION prints its folder.
zembrel_unpacked_source() {
    local name=$1 version=$2 download=$ZEMBREL_WINDOWS_CACHE/src/$1-$2 tree
    tree=$download/tree
    if [ ! -f "$download/unpacked" ]; then
        zembrel_apt_source_lists >&2
        rm -rf "$download"
        mkdir -p "$download"
        if ! (cd "$download" && zembrel_apt_private apt-get source --download-only "$name=$version") >&2; then
            rm -rf "$download"
            return 1
        fi
        dpkg-source --no-check -x "$download"/*.dsc "$tree" >&2
        touch "$download/unpacked"
    fi
    echo "$tree"
}

# --- Qt -------------------------------------------------------------------------------------------------
zembrel_windows_qt() {
    local prefix version source work started
    prefix=$(zembrel_qt_prefix)
    if [ -f "$prefix/complete" ]; then
        echo "Windows Qt: $prefix (cached)"
        return 0
    fi
    version=$(zembrel_host_qt_version)
    source=$(zembrel_unpacked_source qt6-base "$version")
    work=$ZEMBREL_WINDOWS_CACHE/work/qtbase
    rm -rf "$work" "$prefix"
    echo "Windows Qt $version: configuring, then building with $ZEMBREL_WINDOWS_JOBS jobs ($ZEMBREL_WINDOWS_QT_BUILD_TIME)"
    started=$SECONDS
    cmake -S "$source" -B "$work" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ZEMBREL_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${ZEMBREL_QT_OPTIONS[@]}"
    cmake --build "$work" --parallel "$ZEMBREL_WINDOWS_JOBS"
    cmake --install "$work"
    # The licence texts the zip carries.
    mkdir -p "$prefix/licences"
    cp "$source"/LICENSES/*.txt "$source/debian/copyright" "$prefix/licences/" 2>/dev/null || true
    touch "$prefix/complete"
    rm -rf "$work"
    echo "Windows Qt: $prefix ($((SECONDS - started)) s)"
}

# --- expat ----------------------------------------------------------------------------------------------
zembrel_windows_expat() {
    local prefix version source work
    if prefix=$(zembrel_expat_prefix) && [ -f "$prefix/complete" ]; then
        echo "Windows expat: $prefix (cached)"
        return 0
    fi
    zembrel_apt_source_lists
    # A mirror may list a version whose files it lacks: the newest one that downloads is taken.
    source=
    for version in $(zembrel_expat_versions); do
        source=$(zembrel_unpacked_source expat "$version") && break
        source=
    done
    [ -n "$source" ] || { echo "The source package expat could not be downloaded." >&2; exit 1; }
    echo "$version" >"$ZEMBREL_WINDOWS_CACHE/expat-version"
    prefix=$(zembrel_expat_prefix)
    # Debian's tree holds the library in expat/ beside its packaging.
    [ -f "$source/expat/CMakeLists.txt" ] && source=$source/expat
    work=$ZEMBREL_WINDOWS_CACHE/work/expat
    rm -rf "$work" "$prefix"
    cmake -S "$source" -B "$work" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ZEMBREL_TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${ZEMBREL_EXPAT_OPTIONS[@]}"
    # Debian's security fixes test "#if XML_DTD == 1", as its autotools build defines it; CMake's
    # configuration header defines the macro empty.
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/expat_config.h"
    cmake --build "$work" --parallel "$ZEMBREL_WINDOWS_JOBS"
    cmake --install "$work"
    touch "$prefix/complete"
    rm -rf "$work"
    echo "Windows expat: $prefix"
}

# Whether a Windows Qt was built here before (the version and options may still have changed).
zembrel_windows_qt_cached() {
    compgen -G "$ZEMBREL_WINDOWS_CACHE/qt-*/complete" >/dev/null
}
