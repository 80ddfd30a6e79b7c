#!/usr/bin/env bash
# Builds the sample MIDlet suites used as test fixtures: compiles each sample with ecj against
# the CLDC/MIDP compile-only stubs and packs it into a jar with byte-for-byte reproducible
# content (fixed times and modes, META-INF/ first, then every entry in sorted order).
#
#   build.sh [OUTDIR]     build into OUTDIR (default: fixtures/ beside this script)
#   build.sh --verify     build into a scratch folder and compare with the committed fixtures
#
# Needs ecj, zip and, for --verify, cmp. The JADs are copied as written: their MIDlet-Jar-Size
# is deliberately stale, which the build checks.
set -euo pipefail
export TZ=UTC LC_ALL=C
umask 022

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
stubs_src=${TALLWICK_STUBS:-$top/resources/stubs}
nokia_zip=${TALLWICK_NOKIA_ZIP:-$top/resources/nokia/Nokia.zip}
stamp='2006-03-15 12:00:00'

verify=false
out=$here/fixtures
case "${1:-}" in
  --verify) verify=true ;;
  -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
  '') ;;
  -*) echo "build.sh: unknown option $1" >&2; exit 2 ;;
  *) out=$1 ;;
esac

for tool in ecj zip; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if $verify; then
  out=$work/out
fi
mkdir -p "$out"

ecj_flags=(-source 1.3 -target cldc1.1 -encoding UTF-8 -g:lines,source -nowarn)

# The stubs stand in for the phone's own library, java.lang included.
mkdir -p "$work/stubs"
find "$stubs_src" -name '*.java' | sort >"$work/stubs.txt"
ecj "${ecj_flags[@]}" -bootclasspath "$work/stubs" -d "$work/stubs" @"$work/stubs.txt" \
  >"$work/stubs.log" 2>&1 || { cat "$work/stubs.log" >&2; echo "build.sh: stubs do not compile" >&2; exit 1; }

# build_suite NAME [extra class path]: compile NAME/src, add NAME/res, pack NAME.jar.
build_suite() {
  local name=$1 classpath=${2:-}
  local stage=$work/$name
  mkdir -p "$stage/META-INF"
  find "$here/$name/src" -name '*.java' | sort >"$work/$name.txt"
  local cp_args=()
  [ -n "$classpath" ] && cp_args=(-classpath "$classpath")
  ecj "${ecj_flags[@]}" -bootclasspath "$work/stubs" "${cp_args[@]}" -d "$stage" @"$work/$name.txt"
  if [ -d "$here/$name/res" ]; then
    cp -R "$here/$name/res/." "$stage/"
  fi
  cp "$here/$name/MANIFEST.MF" "$stage/META-INF/MANIFEST.MF"

  find "$stage" -type d -exec chmod 755 {} +
  find "$stage" -type f -exec chmod 644 {} +
  find "$stage" -exec touch -h -d "$stamp" {} +

  rm -f "$out/$name.jar"
  (
    cd "$stage"
    {
      echo META-INF/
      echo META-INF/MANIFEST.MF
      find . -mindepth 1 -not -path './META-INF' -not -path './META-INF/*' \
        \( -type d -printf '%P/\n' -o -type f -printf '%P\n' \) | sort
    } | zip -X -9 -q -@ "$out/$name.jar"
  )
  if [ -f "$here/$name/$name.jad" ]; then
    cp "$here/$name/$name.jad" "$out/$name.jad"
    local real stale
    real=$(stat -c %s "$out/$name.jar")
    stale=$(sed -n 's/^MIDlet-Jar-Size: *\([0-9]*\).*/\1/p' "$out/$name.jad")
    if [ "$real" = "$stale" ]; then
      echo "build.sh: $name.jad states the real jar size $real; change it so it stays stale" >&2
      exit 1
    fi
  fi
}

build_suite canvasgame
# The Nokia classes are on the class path only: the phone, or the patch, provides them.
build_suite nokiagame "$nokia_zip"
build_suite plainapp
build_suite gamecanvasgame

if $verify; then
  status=0
  for f in "$out"/*; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$here/fixtures/$name"; then
      echo "build.sh: fixtures/$name differs from what the sources build" >&2
      status=1
    fi
  done
  for f in "$here"/fixtures/*; do
    [ -e "$out/$(basename "$f")" ] || { echo "build.sh: fixtures/$(basename "$f") is not built any more" >&2; status=1; }
  done
  [ $status -eq 0 ] && echo "fixtures are up to date"
  exit $status
fi
ls -l "$out"
