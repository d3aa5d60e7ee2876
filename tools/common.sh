# ConfigurateurZembrel: shared by the scripts in tools/ (sourced, not run).
# SPDX-License-Identifier: MIT

ZEMBREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zembrel_packages() {
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "$ZEMBREL_ROOT/tools/packages.txt" | grep -v '^$'
}

# A package counts as present when Debian installed it, or when a command of its name is on PATH already
# (npm comes with some builds of Node.js, and Debian's npm package conflicts with those).
zembrel_has_package() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || command -v "$1" >/dev/null 2>&1
}

# Installs the packages of tools/packages.txt that are missing. Without root it prints the command to run
# and stops, rather than failing later on a missing compiler or library.
zembrel_install_missing() {
    local missing=() package
    while read -r package; do
        zembrel_has_package "$package" || missing+=("$package")
    done < <(zembrel_packages)
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "These packages are missing: ${missing[*]}" >&2
        echo "Install them as root, then run this script again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds one preset of CMakePresets.json (dev, asan, release: all in build/).
zembrel_build() {
    local preset=$1
    cmake --preset "$preset" -S "$ZEMBREL_ROOT"
    cmake --build --preset "$preset" --parallel "$(nproc)"
}
