#!/usr/bin/env bash
# Rebuilds Nokia.zip into OUTPUT and compares it with the committed file.
# Exits 77 (skipped) when the Java compiler or python3 is missing.
# Usage: check_nokia_zip.sh OUTPUT_ZIP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$1
for tool in ecj python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found: Nokia.zip not rebuilt"
    exit 77
  fi
done
mkdir -p "$(dirname "$output")"
bash "$here/build.sh" "$output"
if ! cmp "$output" "$here/Nokia.zip"; then
  echo "The rebuilt $output differs from the committed Nokia.zip;" \
    "run resources/nokia/build.sh and commit the result"
  exit 1
fi
echo "Nokia.zip rebuilt byte for byte ($(wc -c <"$output") bytes)"
