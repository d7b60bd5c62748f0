#!/usr/bin/env bash
# Every manual page the build wrote formats without a warning at 80
# columns, as lintian reads it, and names its program.
# Usage: manual-pages-test.sh FOLDER
set -uo pipefail
folder=$1
failures=0
pages=0
for page in "$folder"/*.1.gz; do
  [ -e "$page" ] || continue
  pages=$((pages + 1))
  name=$(basename "$page" .1.gz)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAILED: $name: $warnings"
    failures=$((failures + 1))
  fi
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME"; then
    echo "FAILED: $name has no NAME section"
    failures=$((failures + 1))
  fi
done
if [ "$pages" -lt 5 ]; then
  echo "FAILED: $pages manual pages in $folder, expected 5"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "manual pages: $pages read without warnings"
exit $((failures > 0))
