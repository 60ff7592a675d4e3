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
cmd=$(python3 - "$build/compile_commands.json" "$model" <<'PY'
import json, sys
for e in json.load(open(sys.argv[1])):
    if e["file"] == sys.argv[2]:
        print(e["command"]); break
PY
)
[[ -n "$cmd" ]] || { echo "no compile command for $model in $build" >&2; exit 2; }
# Drop the output, the source and the precompiled header of the model file.
args=$(echo "$cmd" | sed -E 's/ -o [^ ]+//; s/ -c [^ ]+//; s/-include [^ ]+//g; s/-Winvalid-pch//; s/-Xclang -include-pch -Xclang [^ ]+//g')
cd "$build"
eval "$args -fsyntax-only \"$file\""
