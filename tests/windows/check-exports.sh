#!/usr/bin/env bash
# Checks the export table of a Windows library against its .def file: the
# same names, exactly, and nothing else (no "@N" of __stdcall, no leading
# underscore, no symbol of the library's inside, no name twice).
#   check-exports.sh OBJDUMP LIBRARY DEF-FILE
set -euo pipefail
objdump=$1 library=$2 def=$3

# The names after EXPORTS, without comments.
expected=$(sed -n '/^EXPORTS/,$p' "$def" | sed -e '1d' -e 's/;.*//' | awk 'NF { print $1 }' | sort)
# objdump -p lists them under "[Ordinal/Name Pointer] Table" as "[   N] Name".
actual=$("$objdump" -p "$library" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)

if [ -z "$expected" ]; then
  echo "no exported names in $def" >&2
  exit 1
fi
if [ "$expected" != "$actual" ]; then
  echo "$(basename "$library") exports other names than $(basename "$def") lists (< listed, > exported):" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "$(basename "$library"): the $(echo "$actual" | wc -l) names of $(basename "$def"), undecorated"
