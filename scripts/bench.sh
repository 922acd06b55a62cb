#!/usr/bin/env bash
# Builds Release and runs the tool on a folder (default: the examples),
# printing the wall time of each stage per building and in total, the counts
# of points, planes and cells, and the peak memory of the run.
# Usage: scripts/bench.sh [folder] [levels]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
folder=${1:-"$root/examples"}
levels=${2:-1}
"${BUILD_DIR:-"$root/build"}/building_lod_bench" --input "$folder" --lod "$levels"
