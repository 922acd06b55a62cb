#!/usr/bin/env bash
# Builds Release and runs the tool on a folder (default: the examples),
# printing the wall time of each stage per building and in total, the counts
# of points, planes and cells, the rays per second of the ray-casting stages
# and the peak memory of the run. With --rays, casts the grouping passes' rays
# over the buildings of a folder through the occluder scene and the library's
# tree. With --lp, solves the coarse-selection program of seeded synthetic
# batches of the given building counts: N, P, rows, build and solve time.
# Usage: scripts/bench.sh [folder] [levels]
#        scripts/bench.sh --rays [folder]
#        scripts/bench.sh --lp <buildings>...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
if [[ ${1:-} == --rays ]]; then
  exec "${BUILD_DIR:-"$root/build"}/building_lod_bench" --rays "${2:-"$root/examples"}"
fi
if [[ ${1:-} == --lp ]]; then
  exec "${BUILD_DIR:-"$root/build"}/building_lod_bench" "$@"
fi
folder=${1:-"$root/examples"}
levels=${2:-3}
"${BUILD_DIR:-"$root/build"}/building_lod_bench" --input "$folder" --lod "$levels"
