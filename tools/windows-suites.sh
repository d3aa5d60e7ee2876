# shellcheck shell=bash
# ConfigurateurZembrel: the Windows build's suites and its end-to-end run under Wine (sourced by tools/windows.sh,
# not run; tools/windows-package.sh builds what they test).
# SPDX-License-Identifier: MIT

# The Windows suites under Wine (CTest label "windows") on a display of their own, then the end-to-end run and the
# integration kit's host sample from the zip against the local platform of the Linux test build (preset asan, which
# tools/test.sh has just built).
# Every Wine step has a time limit; the wine server and Xvfb are stopped whatever happens.
zembrel_windows_test() {
    local linux_build work status=0
    linux_build=$(zembrel_build_dir asan)
    if [ ! -x "$linux_build/bin/quorvane-plateforme" ] || [ ! -x "$linux_build/bin/ConfigurateurZembrel" ]; then
        zembrel_build_targets asan quorvane-plateforme ConfigurateurZembrel
    fi
    work=$(mktemp -d)
    (
        # A fresh prefix for every run; a wine server left on the old one goes first.
        export ZEMBREL_WINE_HOME=$ZEMBREL_WINDOWS_BUILD/wine
        source "$ZEMBREL_ROOT/tools/wine-common.sh"
        [ -d "$WINEPREFIX" ] && zembrel_wine_stop
        rm -rf "$ZEMBREL_WINE_HOME"
        trap 'zembrel_wine_stop; zembrel_stop "$ZEMBREL_XVFB_PID"' EXIT
        zembrel_start_xvfb "$work" 800x500x24 || exit 1
        echo "Windows suites under Wine (display $DISPLAY)"
        zembrel_wine_prefix >/dev/null 2>&1
        # One wine server for the whole run: its services start once, before the suites and outside their output.
        wineserver -p
        zembrel_wine_bounded 60 wine cmd /c exit >/dev/null 2>&1 || true
        ctest --test-dir "$ZEMBREL_WINDOWS_BUILD" -L windows --output-on-failure --parallel 4 --timeout 300
    ) || status=$?
    rm -rf "$work"
    [ "$status" = 0 ] || return "$status"
    "$ZEMBREL_ROOT/tools/windows-e2e.sh" "$ZEMBREL_WINDOWS_ZIP" "$linux_build/bin/quorvane-plateforme" \
        "$linux_build/bin/ConfigurateurZembrel" "$ZEMBREL_WINDOWS_BUILD/e2e/dialog.png" || return
    # The integration kit's host sample, run from the zip as an integrator runs it.
    "$ZEMBREL_ROOT/tools/windows-kit.sh" "$ZEMBREL_WINDOWS_ZIP" "$linux_build/bin/quorvane-plateforme"
}
