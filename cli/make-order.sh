#!/usr/bin/env bash
# Writes cli/velquist-diff.order: the functions of velquist-diff that its common runs execute
# (start-up, reading, numbering, both engines, the listings), one symbol a line. The link puts
# them side by side at the start of the program's code (cli/CMakeLists.txt), so that a run maps
# a few hundred KiB of the program instead of most of it: the kernel maps the code around each
# first touch (64 KiB), and functions spread over 1.5 MB touch nearly all of it.
# A function missing from the list still works; it only costs a little memory. Run this again
# after large changes to the code that these runs go through.
# Usage: cli/make-order.sh BUILD_DIR   (a release build; needs valgrind)
set -euo pipefail

build=${1:?usage: cli/make-order.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/cli/velquist-diff
[ -x "$bin" ] || { echo "make-order.sh: no $bin" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "make-order.sh: valgrind is needed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -O2 -std=c++20 -o "$tmp/gen-pair" "$here/../bench/gen-pair.cpp"
printf 'a\n' >"$tmp/one.1"
printf 'b\n' >"$tmp/one.2"
"$tmp/gen-pair" changed 100000 1 2 "$tmp/k.1" "$tmp/k.2"
"$tmp/gen-pair" edited 100000 1 3 "$tmp/e.1" "$tmp/e.2"
"$tmp/gen-pair" edited 3000 5 4 "$tmp/s.1" "$tmp/s.2"

run() {
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/cg.%p" "$bin" "$@" >/dev/null 2>&1 || true
}
for pair in one k e s; do
  run --stats "$tmp/$pair.1" "$tmp/$pair.2"
  run -a nd --stats "$tmp/$pair.1" "$tmp/$pair.2"
done
for pair in one s; do
  run "$tmp/$pair.1" "$tmp/$pair.2"
  run --color=always "$tmp/$pair.1" "$tmp/$pair.2"
  run --records "$tmp/$pair.1" "$tmp/$pair.2"
  run -u "$tmp/$pair.1" "$tmp/$pair.2"
done
run --stats "$tmp/s.1" "$tmp/s.1"

# the names callgrind saw, kept where the program defines them (not the C library's), those that
# more runs execute first: the start-up and the reading, then the engines, then the listings
nm --defined-only "$bin" | awk '$2 ~ /^[tTwW]$/ {print $3}' | LC_ALL=C sort -u >"$tmp/defined"
for f in "$tmp"/cg.*; do
  sed -nE 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$f" | LC_ALL=C sort -u | LC_ALL=C comm -12 - "$tmp/defined"
done | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 | awk '{print $2}' >"$tmp/order"
{
  echo "# velquist-diff's functions that its common runs execute, the most common first; made by"
  echo "# cli/make-order.sh"
  cat "$tmp/order"
} >"$here/velquist-diff.order"
echo "make-order.sh: $(wc -l <"$tmp/order") functions in $here/velquist-diff.order"
