#!/usr/bin/env bash
# Times velquist-diff against GNU diff and git diff on generated file pairs, in one hyperfine run
# per pair, and prints Markdown tables. Usage: bench/compare-peers.sh [BUILD_DIR] [OUT.md]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-/dev/stdout}
bash scripts/install-deps.sh build bench >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" --target velquist-diff >&2
vd="$PWD/$build/cli/velquist-diff"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gen LINES PERCENT SEED FILE1 FILE2: FILE2 is FILE1 with PERCENT % of its lines changed
# (half replaced, a quarter deleted, a quarter inserted before). Lines are 40-60 characters.
gen() {
  awk -v n="$1" -v pct="$2" -v seed="$3" -v f1="$4" -v f2="$5" '
    function line(   s, len, i) { len = 40 + int(rand() * 21); s = "";
      for (i = 0; i < len; i++) s = s (rand() < 0.17 ? " " : substr("abcdefghijklmnopqrstuvwxyz", 1 + int(rand() * 26), 1));
      return s }
    BEGIN { srand(seed);
      for (i = 1; i <= n; i++) { l = line(); print l > f1;
        if (rand() * 100 < pct) { r = rand();
          if (r < 0.5) print line() > f2; else if (r < 0.75) ; else { print line() > f2; print l > f2 } }
        else print l > f2 } }'
}

gen 1000000 1 1 "$work/a1" "$work/b1"
gen 100000 10 2 "$work/a2" "$work/b2"
gen 20000 0 3 "$work/a3" /dev/null
gen 20000 0 4 "$work/b3" /dev/null
sync # let the new files reach the disk before anything is timed

run() {
  local title=$1 a=$2 b=$3
  echo "### $title"
  echo
  echo "Files: $(wc -l < "$a") and $(wc -l < "$b") lines, $(du -h "$a" | cut -f1) and $(du -h "$b" | cut -f1)."
  echo
  hyperfine --warmup 2 --min-runs 5 --style none --export-markdown "$work/table.md" -i \
    -n "velquist-diff --stats (np)" "$vd --stats $a $b" \
    -n "velquist-diff --stats --algorithm=nd" "$vd --stats --algorithm=nd $a $b" \
    -n "diff" "diff $a $b > /dev/null" \
    -n "diff --minimal" "diff --minimal $a $b > /dev/null" \
    -n "git diff --no-index --stat" "git diff --no-index --stat $a $b > /dev/null" >&2
  cat "$work/table.md"
  echo
  echo "Peak memory (max RSS) of velquist-diff: np $(/usr/bin/time -f %M "$vd" --stats "$a" "$b" 2>&1 >/dev/null | tail -1) KiB," \
       "nd $(/usr/bin/time -f %M "$vd" --stats --algorithm=nd "$a" "$b" 2>&1 >/dev/null | tail -1) KiB;" \
       "the two files: $(( ($(stat -c %s "$a") + $(stat -c %s "$b")) / 1024 )) KiB."
  echo
}

{
  echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(date -u +%Y-%m-%d)."
  echo
  run "1,000,000 lines, 1% changed" "$work/a1" "$work/b1"
  run "100,000 lines, 10% changed" "$work/a2" "$work/b2"
  run "Two unrelated 20,000-line files" "$work/a3" "$work/b3"
} > "$out"
