#!/usr/bin/env bash
# Syntax-checks one source file with the flags its target uses, without a
# full build: handy before dropping a new file into a globbed folder.
# Usage: scripts/check-file.sh path/to/File.cpp [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=$(realpath "$1")
build=${2:-$root/build}
case "$file" in
  "$root"/tests/*) model="$root/tests/support/TestSupport.cpp" ;;
  *) model="$root/src/store/JsonRead.cpp" ;;
esac
# Prefer the flags of another file of the same folder (its target's include
# paths), else those of the model file.
cmd=$(python3 - "$build/compile_commands.json" "$model" "$file" <<'PY'
import json, os, sys
entries = json.load(open(sys.argv[1]))
folder = os.path.dirname(sys.argv[3])
same = [e for e in entries if os.path.dirname(e["file"]) == folder and e["file"] != sys.argv[3]]
model = [e for e in entries if e["file"] == sys.argv[2]]
for e in same + model:
    print(e["command"]); break
PY
)
[[ -n "$cmd" ]] || { echo "no compile command for $model in $build" >&2; exit 2; }
# Drop the output, the source and the precompiled header of the model file.
args=$(echo "$cmd" | sed -E 's/ -o [^ ]+//; s/ -c [^ ]+//; s/-include [^ ]+//g; s/-Winvalid-pch//; s/-Xclang -include-pch -Xclang [^ ]+//g')
cd "$build"
eval "$args -fsyntax-only \"$file\""
