#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLWICK_SANITIZE=OFF
cmake --build "$top/build"
if [ $# -eq 0 ]; then
  echo "usage: scripts/run.sh FOLDER   (retargets the class files below FOLDER)" >&2
  exit 2
fi
"$top/build/bin/tallwick-cli" "$@"
