#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked keyring daemon, so
# keyring tests never touch the user's own keyring.
set -euo pipefail
if [[ -z "${VUVODOZU_KEYRING_READY:-}" ]]; then
  export VUVODOZU_KEYRING_READY=1
  exec dbus-run-session -- "$0" "$@"
fi
home=$(mktemp -d)
trap 'kill "${GNOME_KEYRING_PID:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'vuvodozu-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL GNOME_KEYRING_PID
"$@"
