#!/usr/bin/env bash
# Runs the tool repeatedly on a mesh or on the meshes of a folder (default:
# the georeferenced Zurich building of the shared data) and checks every run:
# no crash, no hang (timeout), and every model of every level closed and
# consistently oriented after welding equal positions (every edge used as
# often in one direction as in the other) and facing outward; the model of an
# OBJ input also stays inside the input's box grown by 0.5 m.
# Builds nothing: it runs the binary in BUILD_DIR (default build/).
# Usage: scripts/stress.sh [mesh or folder] [runs] [levels] [timeout seconds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
input=${1:-/work/shared/data/buildings/zurich_georef_1a4588eb.obj}
runs=${2:-20}
levels=${3:-1}
limit=${4:-600}
tool="${BUILD_DIR:-"$root/build"}/building_lod"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -d $input ]]; then
  find "$input" -maxdepth 1 -type f \( -name '*.obj' -o -name '*.ply' -o -name '*.off' \) -exec cp {} "$work/" \;
else
  cp "$input" "$work/"
fi

# Prints "ok" or what is wrong with the model $2 of the input $1 (the box
# test only for an OBJ input).
check_model() {
  awk -v margin=0.5 '
    FNR == 1 { file++ }
    FNR == 1 && file == 1 && FILENAME !~ /[.]obj$/ { nobox = 1 }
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
        if (!nobox && ($i < lo[i] - margin || $i > hi[i] + margin)) outside++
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

# Prints "ok" or what is wrong with the models of the run in $work/output.
check_run() {
  local found=0 verdict
  for model in "$work"/output/mesh_*.obj; do
    [[ -f $model ]] || continue
    found=$((found + 1))
    # mesh_<stem>_lod<k>.obj at the finest level, mesh_<file>_lod<k>.obj below.
    local name=${model##*/mesh_}
    name=${name%_lod*.obj}
    local source
    source=$(ls "$work/$name" "$work/$name".* 2>/dev/null | head -n 1)
    verdict=$(check_model "$source" "$model")
    if [[ $verdict != ok ]]; then
      echo "${model##*/}: $verdict"
      return
    fi
  done
  if ((found == 0)); then echo "no model"; else echo ok; fi
}

failures=0
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/output"
  start=$SECONDS
  status=0
  timeout "$limit" "$tool" --input "$work" --lod "$levels" >"$work/log" 2>&1 || status=$?
  seconds=$((SECONDS - start))
  if ((status == 124)); then
    verdict="hung (killed after $limit s)"
  elif ((status != 0)); then
    verdict="exit code $status: $(tail -n 1 "$work/log")"
  else
    verdict=$(check_run)
  fi
  [[ $verdict == ok ]] || failures=$((failures + 1))
  echo "run $run: $verdict (${seconds} s)"
done
echo "$((runs - failures)) of $runs runs ok"
((failures == 0))
