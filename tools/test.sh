#!/usr/bin/env bash
# ConfigurateurZembrel: installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test suite.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

zembrel_install_missing
# playwright-core for the configurator page's browser test (no browser download: Debian's chromium).
"$ZEMBREL_ROOT/tools/setup-browser.sh"
zembrel_build asan
ctest --test-dir build --output-on-failure
# The fuzz targets of the INI reader, the SOAP answer reader and its text decoder, a bounded run each (clang, own build folder).
"$ZEMBREL_ROOT/tools/fuzz.sh" 60
