#!/usr/bin/env bash
# ConfigurateurZembrel: the Windows build, on Debian 12 with Debian's packages only.
#
#   tools/windows.sh          installs what is missing, builds Qt and expat for Windows once (cached),
#                             builds the connector and zembrel-diag, writes the zip into build-windows/
#   tools/windows.sh qt       only the cached Qt and expat
#   tools/windows.sh test     the above, then the Windows suites and the end-to-end run under Wine
#
# The cache lives outside the checkout: $ZEMBREL_WINDOWS_CACHE, by default under $XDG_CACHE_HOME (or ~/.cache).
# A cached build is reused while the Qt version, its options and the compiler stay the same.
# ZEMBREL_WINDOWS_JOBS sets the parallel jobs of the builds (default: every core).
# SPDX-License-Identifier: MIT
set -euo pipefail
shopt -s inherit_errexit
source "$(dirname "$0")/common.sh"
source "$ZEMBREL_ROOT/tools/windows-thirdparty.sh"
source "$ZEMBREL_ROOT/tools/windows-package.sh"
source "$ZEMBREL_ROOT/tools/windows-suites.sh"

main() {
    local what=${1:-all}
    case $what in
        qt | all | test) ;;
        *)
            echo "Usage: tools/windows.sh [qt|all|test]" >&2
            exit 2
            ;;
    esac
    zembrel_install_missing
    zembrel_install_missing "${ZEMBREL_WINDOWS_PACKAGES[@]}"
    zembrel_windows_qt
    zembrel_windows_expat
    [ "$what" = qt ] && return 0
    zembrel_windows_build
    zembrel_windows_zip
    [ "$what" = test ] && zembrel_windows_test
    return 0
}

main "$@"
