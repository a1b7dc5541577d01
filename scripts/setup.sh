#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing, and
# generates the locales the tests run in (zh_CN.UTF-8, de_DE.UTF-8, tr_TR.UTF-8,
# ja_JP.EUC-JP) when missing.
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

# The languages the tests run in: the users' (zh_CN.UTF-8, and zh_CN.GB18030,
# their national encoding, which a Chinese desktop may use instead of UTF-8),
# one that writes a decimal comma (de_DE.UTF-8) and one whose capital I is not
# the capital of i (tr_TR.UTF-8); and one whose system messages are neither
# Latin nor Chinese, in a multibyte set of its own (ja_JP.EUC-JP), in which the
# tests of the system's words run. `locale -a` names zh_CN.UTF-8 "zh_CN.utf8"
# and zh_CN.GB18030 "zh_CN.gb18030". A missing one is enabled in
# /etc/locale.gen, so that locale-gen keeps it whenever it runs again.
generate=0
for entry in "zh_CN.UTF-8 UTF-8" "zh_CN.GB18030 GB18030" "de_DE.UTF-8 UTF-8" "tr_TR.UTF-8 UTF-8" \
             "ja_JP.EUC-JP EUC-JP"; do
    locale=${entry%% *}
    listed=$(printf '%s' "$locale" | tr 'A-Z' 'a-z' | tr -d '-')
    if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qxF "$listed"; then
        echo "Generating the locale $locale"
        pattern=$(printf '%s' "$entry" | sed 's/\./\\./g')
        if grep -qE "^# *${pattern}\$" /etc/locale.gen; then
            "${sudo_cmd[@]}" sed -i -E "s/^# *(${pattern})\$/\1/" /etc/locale.gen
        elif ! grep -qE "^${pattern}\$" /etc/locale.gen; then
            echo "$entry" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        generate=1
    fi
done
# Only the missing ones: the others stay as they are meanwhile, for the tests
# and programs that use them.
if [ "$generate" -eq 1 ]; then
    "${sudo_cmd[@]}" locale-gen --keep-existing
fi
