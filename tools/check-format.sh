#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes
# of it. Generated tables are left out. With --fix, formats in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fmt=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
        fmt=$candidate
        break
    fi
done
if [[ -z "$fmt" ]]; then
    echo "check-format: clang-format not found" >&2
    exit 1
fi

mapfile -t files < <(git ls-files '*.cpp' '*.hpp' | grep -v '^src/ucd/tables/')
if [[ "${1:-}" == "--fix" ]]; then
    "$fmt" -i "${files[@]}"
    exit 0
fi
"$fmt" --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted"
