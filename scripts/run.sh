#!/usr/bin/env bash
# Sets up, builds and runs building_lod with the given options; without
# options, on the bundled example buildings at three levels.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
exe="${BUILD_DIR:-"$root/build"}/building_lod"
if (($# == 0)); then
  exec "$exe" --input "$root/examples" --lod 3
fi
exec "$exe" "$@"
