#!/usr/bin/env bash
# ConfigurateurZembrel: runs one Windows program under Wine, the way CTest runs the Windows suites:
#   tools/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# in the private prefix of tools/wine-common.sh (made on first use), within ZEMBREL_WINE_TIMEOUT seconds.
# SPDX-License-Identifier: MIT
set -euo pipefail
ZEMBREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ZEMBREL_ROOT/tools/wine-common.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: no display; the Windows suites run under Xvfb (tools/windows.sh test)" >&2
    exit 1
fi
# Suites started side by side make the prefix once.
mkdir -p "$ZEMBREL_WINE_HOME"
exec 9>"$ZEMBREL_WINE_HOME/prefix.lock"
flock 9
zembrel_wine_prefix >&2
exec 9>&-
zembrel_wine_dll_path
exec timeout --kill-after=10 "$ZEMBREL_WINE_TIMEOUT" wine "$@"
