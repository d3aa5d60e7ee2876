#!/bin/sh
# ConfigurateurZembrel: installs playwright-core, which drives Debian's Chromium in the configurator's browser test,
# into tests/simulator/browser/node_modules. No browser is downloaded: the test uses the chromium found on PATH.
# SPDX-License-Identifier: MIT
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/tests/simulator/browser"

if ! command -v npm >/dev/null 2>&1; then
    echo "setup-browser : npm est introuvable (paquets Debian nodejs et npm)." >&2
    exit 1
fi
if ! command -v chromium >/dev/null 2>&1; then
    echo "setup-browser : chromium est introuvable (paquet Debian chromium) ; le test « browser » en a besoin." >&2
fi

cd "$dir"
# No lock file: it would record the registry's addresses. package.json pins the exact version instead.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-package-lock --no-audit --no-fund --ignore-scripts
node -e "import('playwright-core').then(() => console.log('setup-browser : playwright-core est prêt.'))"
