#!/usr/bin/env bash
# ConfigurateurZembrel: installs what is missing, builds the connector and starts it as the host would,
# with a hand-off file and tools/sample-config.ini.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

zembrel_install_missing
zembrel_build dev

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop to show the dialog on: photographing it under Xvfb instead."
    ZEMBREL_PROGRAM=build/bin/ConfigurateurZembrel tools/screenshot.sh build/demo-dialog.png
    echo "Picture of the dialog: build/demo-dialog.png"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tools/sample-config.ini "$work/quorvane.ini"
echo "Starting the connector: hand-off file $work/retour.xml, configuration $work/quorvane.ini"
build/bin/ConfigurateurZembrel "$work/retour.xml" "$work/quorvane.ini"
if [ -f "$work/retour.xml" ]; then
    echo "The quote written into the hand-off file:"
    cat "$work/retour.xml"
else
    echo "Nothing retrieved: the hand-off file was not written."
fi
