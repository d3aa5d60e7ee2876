#!/usr/bin/env bash
# ConfigurateurZembrel: formats the C++ sources of the repository with clang-format and .clang-format.
#   tools/format.sh           rewrites the files that are not formatted
#   tools/format.sh --check   changes nothing; fails and names the files that are not formatted
# SPDX-License-Identifier: MIT
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZEMBREL_ROOT"

mode=${1:-}
case $mode in
    "" | --check) ;;
    *)
        echo "Usage: tools/format.sh [--check]" >&2
        exit 2
        ;;
esac
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is missing: apt-get install -y --no-install-recommends clang-format" >&2
    exit 1
fi

# The sources git knows; generated and third-party files are not among them.
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$mode" = --check ]; then
    unformatted=()
    for file in "${files[@]}"; do
        clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
    done
    if [ ${#unformatted[@]} -ne 0 ]; then
        echo "Not formatted as .clang-format says (run tools/format.sh):" >&2
        printf '  %s\n' "${unformatted[@]}" >&2
        exit 1
    fi
    echo "Formatting: ${#files[@]} files as .clang-format says"
else
    clang-format --style=file -i "${files[@]}"
fi
