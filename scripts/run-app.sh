#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the application and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" --target Vuvodozu
build=${BUILD_DIR:-$root/build}
exec "$build/src/app/Vuvodozu" "$@"
