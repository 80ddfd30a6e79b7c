#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job.
# Without arguments it starts the desktop program when a display is there, and
# otherwise patches a copy of the sample game with tallwick-cli and shows the
# result; with arguments it runs tallwick-cli with them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLWICK_SANITIZE=OFF
cli="$top/build/bin/tallwick-cli"
if [ $# -gt 0 ]; then
  cmake --build "$top/build" --target tallwick-cli UnzEngine ZipEngine
  exec "$cli" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$top/build" --target tallwick UnzEngine ZipEngine
  echo "== Starting the desktop program: $top/build/bin/tallwick"
  exec "$top/build/bin/tallwick"
fi
cmake --build "$top/build" --target tallwick-cli UnzEngine ZipEngine
echo "== No display (DISPLAY and WAYLAND_DISPLAY are unset): running the command-line demo instead"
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
