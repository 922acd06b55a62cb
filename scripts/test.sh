#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite; non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "${BUILD_DIR:-"$root/build"}" --output-on-failure -j "$(nproc)"
