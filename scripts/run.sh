#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in the shop folder
# (default: shop/ in the checkout; another one as the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/check_folders.sh"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
shop=${1:-$root/shop}
mkdir -p "$shop"
cd "$shop"
exe=${TALLYRA_BUILD_DIR:-$root/build}/tallyra
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting on a virtual display (xvfb-run)." >&2
    exec xvfb-run -a "$exe"
fi
exec "$exe"
