#!/usr/bin/env bash
# Installs what is missing, builds, and runs one benchmark (by name) or all of them.
# Each benchmark ends with a RESULT line; the goals below are checked against them
# at the end (a figure of a benchmark that did not run is left out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/check_folders.sh" "${TALLYRA_BUILD_DIR:-$root/build-bench}"
"$root/scripts/setup.sh"
TALLYRA_BUILD_DIR=${TALLYRA_BUILD_DIR:-$root/build-bench} "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
bin=${TALLYRA_BUILD_DIR:-$root/build-bench}/bench
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    mapfile -t names < <(find "$bin" -maxdepth 1 -type f -executable -name 'bench_*' -printf '%f\n' | sort)
fi
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for n in "${names[@]}"; do
    [[ $n == bench_* ]] || n=bench_$n
    echo "== $n"
    (cd "$bin" && "./$n") | tee -a "$results"
done

# Goals: name, comparison, limit.
goals=(
    "retrieve_ratio <= 1.5"
    "filter_timerange_ms < 100"
    "sqlite3_ratio <= 2.0"
    "bare_ratio <= 2.5"
    "office_ratio >= 10"
    "query_timerange_ms < 150"
    "lock_wait_ratio <= 1.25"
    "import_big_dict_ms < 300"
    "import_big_dict_ratio <= 1.2"
    "box_lookup_ms < 1"
)
echo "== goals"
for g in "${goals[@]}"; do
    read -r name op limit <<<"$g"
    value=$(grep '^RESULT ' "$results" | tr ' ' '\n' | sed -n "s/^$name=//p" | tail -1)
    [ -n "$value" ] || continue
    if awk -v v="$value" -v l="$limit" -v op="$op" \
        'BEGIN { exit !((op == "<" && v < l) || (op == "<=" && v <= l) || (op == ">=" && v >= l)) }'; then
        verdict=met
    else
        verdict=missed
    fi
    echo "$name=$value (goal $op $limit): $verdict"
done
