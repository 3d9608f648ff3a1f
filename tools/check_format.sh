#!/usr/bin/env bash
# Fails when a C++ file of the repository is not as clang-format (with the
# committed .clang-format) would write it; lists the files that differ.
# Fix them with: clang-format -i FILE...
set -u
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
differ=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "${CLANG_FORMAT:-clang-format}" --style=file "$f" | cmp -s - "$f" || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  printf 'not formatted with .clang-format (%d files):\n' "${#differ[@]}"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "${#files[@]} C++ files formatted as .clang-format says"
