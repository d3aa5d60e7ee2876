#!/usr/bin/env bash
# ConfigurateurZembrel: builds the libFuzzer targets with clang, AddressSanitizer and UBSan in a build folder
# of their own, and runs each for a bounded time. Fails when a target finds a crash, a leak, a sanitizer
# report, an uncaught exception, a hang or an input that takes too much memory.
# Usage: tools/fuzz.sh [seconds per target, default 60]
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

seconds=${1:-${ZEMBREL_FUZZ_SECONDS:-60}}
# The generated corpus and any crashing input stay in the build folder, out of the repository.
build=${ZEMBREL_FUZZ_BUILD:-$ZEMBREL_ROOT/build-fuzz}
targets=(fuzz_inifile fuzz_soapanswer fuzz_soaptext)

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is missing: apt-get install -y --no-install-recommends clang libclang-rt-14-dev" >&2
    exit 1
fi
mkdir -p "$build"
# Debug keeps Qt's and our assertions; -O1 keeps the executions per second usable.
CC=clang CXX=clang++ cmake -S "$ZEMBREL_ROOT" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DZEMBREL_SANITIZERS=ON -DZEMBREL_FUZZERS=ON -DZEMBREL_WARNINGS_AS_ERRORS=ON >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=()
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    corpus=$build/corpus/$name
    artifacts=$build/artifacts/$name/
    mkdir -p "$corpus" "$artifacts"
    log=$build/$target.log
    echo "== $target: ${seconds} s"
    # Seeds from the repository are read, new inputs go to the build folder's corpus only. An answer or a
    # configuration file takes microseconds: 10 s for one input is a hang, 2 GB a runaway allocation.
    if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -dict="$ZEMBREL_ROOT/tests/fuzz/$name.dict" -artifact_prefix="$artifacts" -print_final_stats=1 \
        "$corpus" "$ZEMBREL_ROOT/tests/fuzz/corpus/$name" >"$log" 2>&1; then
        execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        units=$(find "$corpus" -mindepth 1 -maxdepth 1 | wc -l)
        size=$(du -sb "$corpus" | cut -f1)
        echo "$target: $execs executions/s, corpus $units inputs, $size bytes"
    else
        tail -n 60 "$log" >&2
        echo "$target found a problem; the input is in $artifacts, the whole log in $log" >&2
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
