#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing, and
# generates the locales the tests run in (zh_CN.UTF-8, de_DE.UTF-8, tr_TR.UTF-8,
# ja_JP.EUC-JP, kk_KZ) when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The system's tools lie in the sbin folders too (locale-gen, and ldconfig and
# start-stop-daemon, which dpkg runs for apt-get), which a PATH set by hand or
# by a container may leave out, also for the superuser; sudo sets its own.
for folder in /usr/local/sbin /usr/sbin /sbin; do
    case ":$PATH:" in
    *":$folder:"*) ;;
    *) PATH=$PATH:$folder ;;
    esac
done
export PATH
# A tool that is nowhere stops the setup, named, before anything is changed.
# (Bash names a file of the tool's name that does not run where no other is.)
need() {
    local tool found missing=()
    for tool in "$@"; do
        found=$(command -v "$tool" 2>/dev/null) && [ -x "$found" ] || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "setup.sh: cannot find ${missing[*]} in any folder of PATH ($PATH)." >&2
        echo "It runs on Debian or a system derived from it, whose packages provide them." >&2
        exit 1
    fi
}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); need sudo; fi
need dpkg-query

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    need apt-get dpkg ldconfig start-stop-daemon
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
# tests of the system's words run; they run in kk_KZ too, whose character set
# (PT154) the C library converts and ICU does not. `locale -a` names
# zh_CN.UTF-8 "zh_CN.utf8" and zh_CN.GB18030 "zh_CN.gb18030". A missing one is
# enabled in /etc/locale.gen, so that locale-gen keeps it whenever it runs again.
need locale
generate=0
for entry in "zh_CN.UTF-8 UTF-8" "zh_CN.GB18030 GB18030" "de_DE.UTF-8 UTF-8" "tr_TR.UTF-8 UTF-8" \
             "ja_JP.EUC-JP EUC-JP" "kk_KZ PT154"; do
    locale=${entry%% *}
    listed=$(printf '%s' "$locale" | tr 'A-Z' 'a-z' | tr -d '-')
    if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qxF "$listed"; then
        # The locales package, installed above, brings the tool.
        need locale-gen
        echo "Generating the locale $locale"
        pattern=$(printf '%s' "$entry" | sed 's/\./\\./g')
        if grep -qE "^# *${pattern}\$" /etc/locale.gen; then
            # The edited text goes back into the same file, which is never
            # replaced: a container may mount /etc/locale.gen in place, and a
            # file mounted so cannot be renamed over.
            edited=$(mktemp)
            sed -E "s/^# *(${pattern})\$/\1/" /etc/locale.gen >"$edited"
            "${sudo_cmd[@]}" tee /etc/locale.gen <"$edited" >/dev/null
            rm -f "$edited"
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
