#!/usr/bin/env bash
# Checks that every tracked .h and .cpp file is formatted as the repository's .clang-format says
# (clang-format 14, Debian 12's clang-format). Prints each file that differs and exits non-zero
# when there is one; `clang-format -i FILE...` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format-check: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
version=$(clang-format --version | grep -o 'version [0-9]*' | grep -o '[0-9]*$' || true)
if [ "$version" != 14 ]; then
  echo "format-check: needs clang-format 14 (Debian 12's clang-format), found: $(clang-format --version)" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp')
else
  mapfile -d '' files < <(find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print0)
fi

# clang-format names a file that differs as "FILE:LINE:COLUMN: error: code should be
# clang-formatted"; one name per file that differs.
status=0
output=$(printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P 4 clang-format --dry-run -Werror 2>&1) \
  || status=$?
differing=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$output" | sort -u)
if [ -n "$differing" ]; then
  echo "format-check: these files differ from .clang-format's layout (clang-format -i FILE fixes them):"
  sed 's/^/  /' <<<"$differing"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "format-check: clang-format failed:" >&2
  echo "$output" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
