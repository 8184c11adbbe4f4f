#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says; names the files that
# differ and fails when there is one. Run from anywhere: bash tests/format_check.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
format="${CLANG_FORMAT:-clang-format}"
command -v "$format" >/dev/null || { echo "format_check: $format not found" >&2; exit 1; }
differ=()
while IFS= read -r file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ "${#differ[@]}" -gt 0 ]; then
  echo "format_check: not as .clang-format says (fix with clang-format -i):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format_check: ok"
