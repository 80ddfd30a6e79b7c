#!/usr/bin/env bash
# Compiles the Nokia compatibility classes against the phone API stubs, cut
# down to CLDC 1.0, checks that no class uses float, double or java.lang.ref
# and packs them as Nokia.zip. The same sources always give the same bytes.
#
#   build.sh [OUTPUT_ZIP]     build the package (default: Nokia.zip beside this script)
#   build.sh --check SOURCES  compile and check the Java files below SOURCES the
#                             same way, writing nothing; fails as the build would
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stubs_src="$here/../stubs"
check_only=false
sources="$here/src"
output="$here/Nokia.zip"
case "${1:-}" in
  --check) check_only=true; sources=${2:?"build.sh --check needs a folder of sources"} ;;
  '') ;;
  *) output=$1 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CLDC 1.0 is CLDC 1.1 without what 1.1 added: drop those classes, every stub
# member that takes or gives a float or a double, and the other added members
# (the stubs declare one member per line), so that using them fails to compile.
cp -R "$stubs_src" "$work/cldc10"
lang="$work/cldc10/java/lang"
rm -rf "$lang/Float.java" "$lang/Double.java" "$lang/NoClassDefFoundError.java" "$lang/ref"
find "$work/cldc10" -name '*.java' -exec sed -i -E '/\b(float|double)\b/d' {} +
sed -i -E '/ (TRUE|FALSE) =/d' "$lang/Boolean.java"
sed -i -E '/ (intern|equalsIgnoreCase)\(/d' "$lang/String.java"
sed -i -E '/Thread\((String name|Runnable target, String name)\)|getName\(\)|interrupt\(\)/d' "$lang/Thread.java"
sed -i -E '/nextInt\(int /d' "$work/cldc10/java/util/Random.java"
# The stubs are compiled on their own so that nothing from the host Java
# library can reach the classes.
ecj -source 1.3 -target 1.3 -g:none -nowarn -bootclasspath "" -d "$work/stubs" "$work/cldc10"
# cldc1.1 emits preverified class files (StackMap), as phones require; the
# check below keeps the classes within CLDC 1.0.
ecj -source 1.3 -target cldc1.1 -g:none -bootclasspath "$work/stubs" -d "$work/classes" "$sources"
python3 "$here/check_cldc10.py" "$work/classes"
if $check_only; then
  exit 0
fi
python3 "$here/pack_zip.py" "$work/classes" "$work/Nokia.zip"
mv "$work/Nokia.zip" "$output"
