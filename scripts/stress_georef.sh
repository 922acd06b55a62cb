#!/usr/bin/env bash
# Runs the tool repeatedly at --lod 1 on a georeferenced building (default:
# the Zurich building of the shared data) and checks every run: no crash, no
# hang (timeout), and a model that is closed and consistently oriented after
# welding equal positions (every edge used as often in one direction as in
# the other), faces outward and stays inside the input's box grown by 0.5 m.
# Builds nothing: it runs the binary in BUILD_DIR (default build/).
# Usage: scripts/stress_georef.sh [mesh.obj] [runs] [timeout seconds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
input=${1:-/work/shared/data/buildings/zurich_georef_1a4588eb.obj}
runs=${2:-20}
limit=${3:-600}
tool="${BUILD_DIR:-"$root/build"}/building_lod"
stem=$(basename "$input" .obj)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$input" "$work/"

# Prints "ok" or what is wrong with the model $2 of the input $1.
check_model() {
  awk -v margin=0.5 '
    FNR == 1 { file++ }
    file == 1 && $1 == "v" {
      for (i = 2; i <= 4; i++) {
        if (!(i in lo) || $i < lo[i]) lo[i] = $i
        if (!(i in hi) || $i > hi[i]) hi[i] = $i
      }
    }
    file == 2 && $1 == "v" {
      n++
      for (i = 2; i <= 4; i++) {
        c[n, i] = $i
        if ($i < lo[i] - margin || $i > hi[i] + margin) outside++
      }
      key = $2 " " $3 " " $4  # equal positions are written alike
      if (!(key in id)) id[key] = n
      weld[n] = id[key]
    }
    file == 2 && $1 == "f" {
      faces++
      if (NF != 4) polygons++
      for (j = 2; j <= NF; j++) { split($j, parts, "/"); v[j - 1] = parts[1] }
      for (j = 1; j <= NF - 1; j++) uses[weld[v[j]] " " weld[v[j % (NF - 1) + 1]]]++
      # Six times the signed volume, from the first vertex.
      a = v[1]; b = v[2]; d = v[3]
      for (i = 2; i <= 4; i++) { p[i] = c[a, i] - c[1, i]; q[i] = c[b, i] - c[1, i]; r[i] = c[d, i] - c[1, i] }
      volume += p[2] * (q[3] * r[4] - q[4] * r[3]) - p[3] * (q[2] * r[4] - q[4] * r[2]) + p[4] * (q[2] * r[3] - q[3] * r[2])
    }
    END {
      for (e in uses) {
        split(e, ends, " ")
        back = ends[2] " " ends[1]
        if (!(back in uses) || uses[back] != uses[e]) unbalanced++
      }
      if (faces == 0) print "no faces"
      else if (polygons) print polygons " faces are no triangles"
      else if (unbalanced) print unbalanced " directed edges without as many opposite uses"
      else if (volume <= 0) print "faces inward (volume " volume / 6 ")"
      else if (outside) print outside " coordinates outside the input box grown by " margin
      else print "ok"
    }' "$1" "$2"
}

failures=0
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/output"
  start=$SECONDS
  status=0
  timeout "$limit" "$tool" --input "$work" --lod 1 >"$work/log" 2>&1 || status=$?
  seconds=$((SECONDS - start))
  model="$work/output/mesh_${stem}_lod0.obj"
  if ((status == 124)); then
    verdict="hung (killed after $limit s)"
  elif ((status != 0)); then
    verdict="exit code $status: $(tail -n 1 "$work/log")"
  elif [[ ! -f $model ]]; then
    verdict="no model"
  else
    verdict=$(check_model "$input" "$model")
  fi
  [[ $verdict == ok ]] || failures=$((failures + 1))
  echo "run $run: $verdict (${seconds} s)"
done
echo "$((runs - failures)) of $runs runs ok"
((failures == 0))
