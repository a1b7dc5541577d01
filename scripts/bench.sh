#!/usr/bin/env bash
# Installs what is missing, builds, and runs one benchmark (by name) or all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
TALLYRA_BUILD_DIR=${TALLYRA_BUILD_DIR:-$root/build-bench} "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
bin=${TALLYRA_BUILD_DIR:-$root/build-bench}/bench
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    mapfile -t names < <(find "$bin" -maxdepth 1 -type f -executable -name 'bench_*' -printf '%f\n' | sort)
fi
for n in "${names[@]}"; do
    [[ $n == bench_* ]] || n=bench_$n
    echo "== $n"
    (cd "$bin" && "./$n")
done
