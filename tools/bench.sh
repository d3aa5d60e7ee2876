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
build="build-release"
# Only what the benchmarks run (preset release), so that a suite being written elsewhere does not stop them.
zembrel_build_targets release ConfigurateurZembrel zembrel-diag quorvane-plateforme bench_soap_session \
    bench_answerreader bench_minimal_window zembrel_first_paint_marker zembrel_retrieval_click

work=$(mktemp -d)
finish() {
    zembrel_stop "$ZEMBREL_XVFB_PID"
    rm -rf "$work"
}
trap finish EXIT

# A display of its own for the start-up part.
zembrel_start_xvfb "$work" 1280x1024x24

echo "Release build in $build, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Debian's Python, which has python3-suds, whatever python3 comes first on PATH.
/usr/bin/python3 tests/bench/run_bench.py --build "$build" "$@"
