#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job.
# Without arguments it patches a copy of the sample game and shows the result;
# with arguments it runs tallwick-cli with them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLWICK_SANITIZE=OFF
cmake --build "$top/build" --target tallwick-cli UnzEngine ZipEngine
cli="$top/build/bin/tallwick-cli"
if [ $# -gt 0 ]; then
  exec "$cli" "$@"
fi
demo="$top/build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$top/tests/midlets/fixtures/canvasgame.jar" "$top/tests/midlets/fixtures/canvasgame.jad" "$demo/"
echo "== Patching a copy of the sample game at 176x208: $demo/canvasgame.jar"
"$cli" --width 176 --height 208 --backup --verbose "$demo/canvasgame.jar"
echo
echo "== The patched archive"
unzip -l "$demo/canvasgame.jar"
echo "== The descriptor"
cat "$demo/canvasgame.jad"
