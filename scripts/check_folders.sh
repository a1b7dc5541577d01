#!/usr/bin/env bash
# Refuses, before anything is made, a checkout or build folder that CMake cannot
# build in. CMake reads `;` in a path as a list's separator, `\` as a folder's,
# `${` (`$ENV{`, `$CACHE{`) as a variable, and `*` and `?` as wildcards of the
# build's file lists; its compiler checks fail on `"`, a line break or a carriage
# return, its search for Qt on `[`, `]` or `|`; it refuses `#` in a command's
# output and `<` or `>` in a file it writes; and Qt's resource compiler cannot
# read a path holding `&` or bytes that are not UTF-8.
# Usage: check_folders.sh [build folder] (default: $TALLYRA_BUILD_DIR, else build/).
set -euo pipefail
# Paths are matched as the bytes they are: in a multibyte language setting
# (GB18030), a byte of these after a Chinese character may read as part of it.
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TALLYRA_BUILD_DIR:-$root/build}}
[[ $build == /* ]] || build=$PWD/$build

# The one thing in `path` CMake cannot carry, as the message shows it; nothing
# when there is none.
unbuildable() {
    local path=$1 c
    if ! printf '%s' "$path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
        echo "bytes that are not UTF-8"
        return
    fi
    case $path in
    *$'\n'*) echo "a line break"; return ;;
    *$'\r'*) echo "a carriage return"; return ;;
    esac
    for c in '${' '$ENV{' '$CACHE{' ';' '"' '\' '#' '<' '>' '[' ']' '|' '&' '*' '?'; do
        if [[ $path == *"$c"* ]]; then
            echo "'$c'"
            return
        fi
    done
}

refuse() {
    echo "Cannot build in the $1 $2: its path holds $3, which CMake cannot carry." >&2
    echo "Move it to a folder whose path is UTF-8 and has none of ; \" \\ # < > [ ] | & * ? \${ or line breaks." >&2
    exit 1
}
found=$(unbuildable "$root")
[ -z "$found" ] || refuse "checkout folder" "$root" "$found"
found=$(unbuildable "$build")
[ -z "$found" ] || refuse "build folder" "$build" "$found"
