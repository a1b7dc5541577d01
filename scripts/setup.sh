#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing, and
# generates the locales the tests run in (zh_CN.UTF-8, de_DE.UTF-8, tr_TR.UTF-8) when
# missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The languages the tests run in: the users' (zh_CN.UTF-8), one that writes a
# decimal comma (de_DE.UTF-8) and one whose capital I is not the capital of i
# (tr_TR.UTF-8). `locale -a` names zh_CN.UTF-8 "zh_CN.utf8". A missing one is
# enabled in /etc/locale.gen, so that locale-gen keeps it whenever it runs again.
generate=0
for name in zh_CN de_DE tr_TR; do
    if ! locale -a 2>/dev/null | grep -qx "${name}\.utf8"; then
        echo "Generating the locale ${name}.UTF-8"
        if grep -qE "^# *${name}\.UTF-8 UTF-8" /etc/locale.gen; then
            "${sudo_cmd[@]}" sed -i -E "s/^# *(${name}\.UTF-8 UTF-8)/\1/" /etc/locale.gen
        elif ! grep -qE "^${name}\.UTF-8 UTF-8" /etc/locale.gen; then
            echo "${name}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        generate=1
    fi
done
if [ "$generate" -eq 1 ]; then
    "${sudo_cmd[@]}" locale-gen
fi
