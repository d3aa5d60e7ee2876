#!/usr/bin/env bash
# ConfigurateurZembrel: benchmarks against other SOAP clients and start-up, in a Release build of its own
# (build-release/). Prints the table that docs/performance.md shows. Arguments go to tests/bench/run_bench.py,
# for example --runs 5, --only session,retrieval, or --baseline OTHER_BUILD to run another version of the connector
# (a Release build of an earlier commit, made in a folder of its own) beside this one.
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

zembrel_install_missing
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the benchmarks run, so that a suite being written elsewhere does not stop them.
cmake --build "$build" --parallel "$(nproc)" --target \
    ConfigurateurZembrel zembrel-diag quorvane-plateforme bench_soap_session bench_minimal_window zembrel_first_paint_marker

work=$(mktemp -d)
xvfb_pid=
finish() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

# A display of its own for the start-up part, at 96 pixels per inch; Xvfb picks a free number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

echo "Release build in $build, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Debian's Python, which has python3-suds, whatever python3 comes first on PATH.
/usr/bin/python3 tests/bench/run_bench.py --build "$build" "$@"
