#!/usr/bin/env bash
# Builds the seed corpus of tests/fuzz/corpus/zip_dir: small archives made with
# Debian's zip, each prefixed by one options byte (see zip_dir_fuzz.cc).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out="$top/tests/fuzz/corpus/zip_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/src/META-INF" "$work/src/com/x"
printf 'Manifest-Version: 1.0\r\nMIDlet-1: G,,com.x.G\r\n' >"$work/src/META-INF/MANIFEST.MF"
printf '\xca\xfe\xba\xbe\x00\x00\x00\x2f' >"$work/src/com/x/G.class"
printf 'tiny' >"$work/src/a.txt"

seed() {  # seed NAME OPTIONS-BYTE FILE
  { printf "\\x$2"; cat "$3"; } >"$out/$1"
}
(cd "$work/src" && zip -q -X -D -0 "$work/stored.zip" META-INF/MANIFEST.MF a.txt)
(cd "$work/src" && zip -q -X -r -9 "$work/dirs.zip" META-INF com a.txt)
(cd "$work/src" && zip -q -X -D "$work/comment.zip" a.txt && echo "a comment" | zip -q -z "$work/comment.zip")
(cd "$work/src" && zip -q -X -D "$work/one.zip" a.txt)
(cd "$work/src" && zip -q -X -D -fz "$work/zip64.zip" META-INF/MANIFEST.MF a.txt)
printf 'PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$work/empty.zip"
{ head -c 64 /dev/zero | tr '\0' 'P'; cat "$work/one.zip"; } >"$work/prefixed.zip"
{ cat "$work/one.zip"; printf 'trailing garbage'; } >"$work/trailing.zip"

seed stored 00 "$work/stored.zip"
seed dirs 04 "$work/dirs.zip"
seed dirs-oem 02 "$work/dirs.zip"
seed comment 10 "$work/comment.zip"
seed empty 00 "$work/empty.zip"
seed prefixed 08 "$work/prefixed.zip"
seed trailing 00 "$work/trailing.zip"
seed cancel 60 "$work/dirs.zip"
seed zip64 00 "$work/zip64.zip"
ls -l "$out"
