#!/usr/bin/env bash
# Makes the import library of a 32-bit Windows DLL linked with --kill-at.
# Its exports are undecorated (ReflashEraseMemory), but a program compiled
# against the header refers to __stdcall functions by decorated names
# (ReflashEraseMemory@0). ld's own import library names them undecorated, so
# such a program does not link; this one maps each decorated name to its
# undecorated export, as MinGW's import libraries of system DLLs do. The
# sizes after the @ come from the DLL's own symbol table.
#   stdcall-import-library.sh NM DLLTOOL DEF-FILE DLL IMPORT-LIBRARY
set -euo pipefail
nm=$1 dlltool=$2 def=$3 dll=$4 import_library=$5

decorated_def="$import_library.def"
symbols=$("$nm" --defined-only "$dll")
{
  sed -n '/^LIBRARY/p' "$def"
  echo "EXPORTS"
  sed -n '/^EXPORTS/,$p' "$def" | sed -e '1d' -e 's/;.*//' | awk 'NF { print $1 }' |
    while read -r name; do
      # "_Name@N" for __stdcall, "_Name" for the rest.
      decorated=$(awk -v n="$name" '$3 ~ "^_" n "@[0-9]+$" && !found { print substr($3, 2); found = 1 }' \
        <<<"$symbols")
      echo "  ${decorated:-$name}"
    done
} >"$decorated_def"
"$dlltool" --kill-at --input-def "$decorated_def" --dllname "$(basename "$dll")" --output-lib "$import_library"
