#!/usr/bin/env bash
# ConfigurateurZembrel: installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test suite.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

zembrel_install_missing
zembrel_build asan
ctest --test-dir build --output-on-failure
