#!/usr/bin/env bash
# ConfigurateurZembrel: installs what is missing, checks the formatting (tools/format.sh) and the scripts
# (shellcheck, .shellcheckrc), builds with
# AddressSanitizer and UndefinedBehaviorSanitizer (preset asan, build-asan/) and runs every test suite, under a
# French locale; then the Windows build, its suites under Wine and its end-to-end run
# (tools/windows.sh test).
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/windows-thirdparty.sh"
cd "$ZEMBREL_ROOT"

zembrel_install_missing
"$ZEMBREL_ROOT/tools/format.sh" --check
shellcheck "$ZEMBREL_ROOT"/tools/*.sh "$ZEMBREL_ROOT/.ci/run"
echo "Scripts: shellcheck finds nothing in tools/ and .ci/"
zembrel_french_locale
# playwright-core for the configurator page's browser test (no browser download: Debian's chromium).
"$ZEMBREL_ROOT/tools/setup-browser.sh"
zembrel_build asan
ctest --test-dir "$(zembrel_build_dir asan)" --output-on-failure
# The fuzz targets of the INI reader, the SOAP answer reader and its text decoder, a bounded run each (clang, own
# build folder).
"$ZEMBREL_ROOT/tools/fuzz.sh" 60

# The first run on a machine cross-builds Qt for Windows (ZEMBREL_WINDOWS_QT_BUILD_TIME); later runs reuse the
# cache. Without the cache, a machine of fewer than 8 cores leaves the Windows part out.
if ! zembrel_windows_qt_cached && [ "$(nproc)" -lt 8 ]; then
    echo "Windows part skipped: no Windows Qt in $ZEMBREL_WINDOWS_CACHE and only $(nproc) cores (8 are needed to build it here)."
else
    "$ZEMBREL_ROOT/tools/windows.sh" test
fi
