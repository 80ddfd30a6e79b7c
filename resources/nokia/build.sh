#!/usr/bin/env bash
# Compiles the Nokia compatibility classes against the phone API stubs and
# packs them as Nokia.zip. Usage: build.sh [OUTPUT_ZIP] (default: Nokia.zip
# beside this script). The same sources always give the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stubs_src="$here/../stubs"
output=${1:-"$here/Nokia.zip"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stubs are compiled on their own so that nothing from the host Java
# library can reach the classes.
ecj -source 1.3 -target 1.3 -g:none -nowarn -bootclasspath "" -d "$work/stubs" "$stubs_src"
# cldc1.1 emits preverified class files (StackMap), as phones require.
ecj -source 1.3 -target cldc1.1 -g:none -bootclasspath "$work/stubs" -d "$work/classes" \
  "$here/src"
python3 "$here/pack_zip.py" "$work/classes" "$work/Nokia.zip"
mv "$work/Nokia.zip" "$output"
