#!/usr/bin/env bash
# Fails when a tracked C++ file is not in the project's clang-format style (`make format` mends it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if ! out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "$out" | grep -E '^[^ ]+\.(h|cpp):[0-9]+' | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run 'make format'"
  exit 1
fi
echo "format ok (${#files[@]} files)"
