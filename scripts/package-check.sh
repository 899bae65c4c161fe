#!/usr/bin/env bash
# Builds the Debian package (reusing a release build folder), installs it with apt, tries the
# installed programs, manual pages and completion, then purges it and checks that nothing is
# left behind.
# Usage: package-check.sh [BUILD-FOLDER]   (default "build", the release build of test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
fail() { echo "package-check.sh: $*" >&2; exit 1; }

bash scripts/package.sh "${1:-build}"
deb=$(ls dist/velquist_*_amd64.deb) # package.sh leaves the one it made
[ -f "$deb" ] || fail "no package was made"
version=$(dpkg-deb -f "$deb" Version)

apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" >/dev/null; }
apt_get install --no-install-recommends "./$deb"
[ "$(dpkg-query -W -f='${Version}' velquist)" = "$version" ] || fail "velquist $version is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# the programs, from /usr/bin
[ "$(command -v velquist)" = /usr/bin/velquist ] || fail "velquist is not in /usr/bin"
velquist --version | grep -qx "velquist (Velquist) ${version%-*}" || fail "velquist --version: $(velquist --version)"
mkdir "$work/files"
printf 'one\ntwo\nthree\n' >"$work/files/a.txt"
printf 'one\nTWO\nthree\nfour\n' >"$work/files/b.txt"
status=0
stats=$(velquist-diff --stats "$work/files/a.txt" "$work/files/b.txt") || status=$?
[ "$status" -eq 1 ] && [ "$stats" = "matches=2 modifies=1 adds=1 deletes=0" ] ||
    fail "velquist-diff: status $status, '$stats'"

# the installed program keeps its settings in the user's folder, never in /usr/bin, even when
# root runs it; its languages and licence lie in /usr/share/velquist
data="$work/home/data/QUILLON/Velquist"
HOME="$work/home" XDG_DATA_HOME="$work/home/data" QT_QPA_PLATFORM=offscreen velquist >/dev/null 2>&1 &
program=$!
for _ in $(seq 150); do
    [ ! -d "$data" ] || break
    sleep 0.2
done
sleep 0.5 # the main window is made by then
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ -d "$data" ] || fail "velquist did not choose the user's data folder"
for name in settings.ini chk.tmp temp1.txt temp2.txt; do
    [ ! -e "/usr/bin/$name" ] || fail "velquist wrote /usr/bin/$name"
done
[ -f /usr/share/velquist/license.txt ] && [ -f /usr/share/velquist/Languages/LanguageCodes.csv ] ||
    fail "the licence or the languages are missing from /usr/share/velquist"

# the manual pages
for page in velquist velquist-diff; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page" 2>&1)"
done
man velquist-diff 2>/dev/null | grep -q -- '--ignore-whitespace' || fail "man velquist-diff lacks the options"

# the completion, loaded on demand by bash-completion as in an interactive shell
completions=$(bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader velquist-diff
    complete -p velquist-diff
    complete_words() {
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"; COMP_LINE=${COMP_LINE// = /=}; COMP_POINT=${#COMP_LINE}
        COMPREPLY=(); _velquist_diff velquist-diff "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort | paste -s -d " "
    }
    complete_words velquist-diff --alg
    complete_words velquist-diff -a ""
    complete_words velquist-diff --algorithm = n
    complete_words velquist-diff --color = al
    cd "$1" && complete_words velquist-diff a.txt ""
' completion-check "$work/files")
expected="complete -F _velquist_diff velquist-diff
--algorithm=
nd np
nd np
always
a.txt b.txt"
[ "$completions" = "$expected" ] || fail "bash completion gave:
$completions"

# purge leaves nothing behind
apt_get purge velquist
if dpkg -L velquist >/dev/null 2>&1; then fail "dpkg still lists velquist"; fi
for left in /usr/bin/velquist /usr/bin/velquist-diff /usr/share/velquist /usr/share/doc/velquist \
    /usr/share/man/man1/velquist.1.gz /usr/share/bash-completion/completions/velquist-diff \
    /usr/share/applications/velquist.desktop; do
    [ ! -e "$left" ] || fail "$left is left after the purge"
done
echo "package-check.sh: $deb installs, works and purges cleanly ($(($(date +%s) - started)) s)"
