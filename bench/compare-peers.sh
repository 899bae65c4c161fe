#!/usr/bin/env bash
# Times velquist-diff against GNU diff and git diff on generated file pairs, in one hyperfine run
# per pair, and prints Markdown tables.
#
# Each table gives the median wall time of the runs and the mean user and system CPU time.
#
# Usage: bench/compare-peers.sh [--large] [--repetitive] [--unrelated] [--edited] [--small] [--options] [--only] [--data DIR] [BUILD_DIR] [OUT.md]
#   --large       also 10,000,000 lines with 1 % changed (two 510 MB files; the runs take minutes)
#   --repetitive  also 200,000 lines each drawn from the same 20 distinct lines (minutes too)
#   --unrelated   also two unrelated source-like texts of 100,000 and of 1,000,000 lines that share
#                 only short lines (braces, blank lines, `return 0;` ...), with git diff --minimal
#   --edited      also a source-like text against a version of it with 1 % changed (many repeated
#                 braces, blank lines, `return 0;`), at 100,000 and 1,000,000 lines; with --large
#                 at 10,000,000 lines too
#   --small       also the start-up: two one-line files, many runs
#   --options     also the comparison options on 1,000,000 lines: -b -Z -B, two line filters and
#                 two substitution filters against the plain comparison (the aim: at most 2x)
#   --only        only the tables asked for with --large / --repetitive / --unrelated / --options
#   --data DIR    keep the generated files in DIR and use them again on the next run
set -euo pipefail
cd "$(dirname "$0")/.."
large=0 repetitive=0 unrelated=0 edited=0 small=0 options=0 only=0 data=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --large) large=1 ;;
    --repetitive) repetitive=1 ;;
    --unrelated) unrelated=1 ;;
    --edited) edited=1 ;;
    --small) small=1 ;;
    --options) options=1 ;;
    --only) only=1 ;;
    --data) data=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=${1:-build}
out=${2:-/dev/stdout}
bash scripts/install-deps.sh build bench >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" --target velquist-diff >&2
vd="$PWD/$build/cli/velquist-diff"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=${data:-$work}
mkdir -p "$data"
# the generator (bench/gen-pair.cpp): 10,000,000 lines in seconds, where awk takes minutes
c++ -O2 -o "$work/gen-pair" bench/gen-pair.cpp

# gen changed LINES PERCENT SEED NAME: NAME.1, and NAME.2 with PERCENT % of the lines changed (half
# replaced, a quarter deleted, a quarter inserted before); lines of 40-60 characters.
# gen pool LINES DISTINCT SEED NAME: both files LINES lines drawn from the same DISTINCT lines.
# gen source LINES PERCENT SEED NAME: two unrelated source-like texts, PERCENT % short common lines.
gen() {
  local f="$data/$5"
  if [[ ! -s $f.1 || ! -s $f.2 ]]; then
    "$work/gen-pair" "$1" "$2" "$3" "$4" "$f.1" "$f.2"
  fi
}
gen changed 1000000 1 1 m1
gen changed 100000 10 2 k100
gen changed 20000 0 3 u1
gen changed 20000 0 4 u2
(( large )) && gen changed 10000000 1 1 m10
(( repetitive )) && gen pool 200000 20 5 rep
(( unrelated )) && gen source 100000 30 7 src100k && gen source 1000000 30 8 src1m
(( edited )) && gen edited 100000 1 13 e100k && gen edited 1000000 1 11 e1m
(( edited && large )) && gen edited 10000000 1 12 e10m
if (( small )); then
  echo a > "$data/one.1"
  echo b > "$data/one.2"
fi
sync # let the new files reach the disk before anything is timed

# table JSON: hyperfine's results as a Markdown table with the median and the CPU time split
table() {
  jq -r '
    def ms: . * 1000 | if . >= 100 then round | tostring else (. * 10 | round / 10 | tostring) end;
    "| command | median (ms) | user (ms) | system (ms) | min–max (ms) | runs |",
    "|---|---|---|---|---|---|",
    (.results[] | "| `\(.command)` | \(.median | ms) | \(.user | ms) | \(.system | ms) | \(.min | ms)–\(.max | ms) | \(.times | length) |")
  ' "$1"
}

# run TITLE FILE1 FILE2 [HYPERFINE OPTIONS]
run() {
  local title=$1 a=$2 b=$3
  shift 3
  local runs=("$@")
  [[ ${#runs[@]} -eq 0 ]] && runs=(--warmup 2 --min-runs 5)
  echo "### $title"
  echo
  echo "Files: $(wc -l < "$a") and $(wc -l < "$b") lines, $(du -h "$a" | cut -f1) and $(du -h "$b" | cut -f1)."
  echo
  # velquist-diff's memory and CPU time are those of its last timed run
  local usage="/usr/bin/time -f '%M KiB, %U s user + %S s system'"
  hyperfine "${runs[@]}" --style none --export-json "$work/table.json" -i \
    -n "velquist-diff --stats (np)" "$usage -o $work/np.usage $vd --stats $a $b" \
    -n "velquist-diff --stats --algorithm=nd" "$usage -o $work/nd.usage $vd --stats --algorithm=nd $a $b" \
    -n "diff" "diff $a $b > /dev/null" \
    -n "diff --minimal" "diff --minimal $a $b > /dev/null" \
    -n "git diff --no-index --stat" "git diff --no-index --stat $a $b > /dev/null" >&2
  table "$work/table.json"
  echo
  echo "Peak memory (max RSS) and CPU time of velquist-diff: np $(tail -1 "$work/np.usage"); nd $(tail -1 "$work/nd.usage");" \
       "the two files: $(( ($(stat -c %s "$a") + $(stat -c %s "$b")) / 1024 )) KiB."
  echo
}

# run_unrelated ND TITLE FILE1 FILE2 [HYPERFINE OPTIONS]: the exact records of both engines against
# diff (which gives up early on such pairs: inexact) and git's minimal diff (exact); the difference
# algorithm only where ND=1 (it searches the whole edit graph there: minutes at 1,000,000 lines)
run_unrelated() {
  local nd=$1 title=$2 a=$3 b=$4
  shift 4
  local engines=(-n "velquist-diff --stats (np)" "$vd --stats $a $b")
  (( nd )) && engines+=(-n "velquist-diff --stats --algorithm=nd" "$vd --stats --algorithm=nd $a $b")
  echo "### $title"
  echo
  echo "Files: $(wc -l < "$a") and $(wc -l < "$b") lines, $(du -h "$a" | cut -f1) and $(du -h "$b" | cut -f1)."
  echo
  hyperfine "$@" --style none --export-json "$work/table.json" -i \
    "${engines[@]}" \
    -n "diff" "diff $a $b > /dev/null" \
    -n "git diff --no-index --minimal --stat" "git diff --no-index --minimal --stat $a $b > /dev/null" >&2
  table "$work/table.json"
  echo
}

# run_small FILE1 FILE2: the start-up, each program started directly (no shell, no wrapper)
run_small() {
  local a=$1 b=$2
  echo "### Two one-line files (start-up)"
  echo
  hyperfine -N --warmup 20 --min-runs 300 --style none --export-json "$work/table.json" -i \
    -n "velquist-diff --stats" "$vd --stats $a $b" \
    -n "velquist-diff" "$vd $a $b" \
    -n "velquist-diff -u" "$vd -u $a $b" \
    -n "diff" "diff $a $b" \
    -n "git diff --no-index --stat" "git diff --no-index --stat $a $b" >&2
  table "$work/table.json"
  echo
}

# run_options FILE1 FILE2: the options' cost
run_options() {
  local a=$1 b=$2
  local filters=(-I '^#' -I '[0-9]{2}:[0-9]{2}' '--substitute=/[0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/'
                 '--substitute=/v[0-9]+(\.[0-9]+)*/VERSION/')
  echo "### 1,000,000 lines, 1% changed, with the comparison options"
  echo
  echo "Options: -b -Z -B ${filters[*]}"
  echo
  hyperfine --warmup 2 --min-runs 10 --style none --export-json "$work/table.json" -i \
    -n "velquist-diff --stats" "$vd --stats $a $b" \
    -n "velquist-diff --stats -b -Z -B" "$vd --stats -b -Z -B $a $b" \
    -n "velquist-diff --stats, all the options" "$vd --stats -b -Z -B ${filters[*]@Q} $a $b" \
    -n "diff -b -Z -B, both -I" "diff -b -Z -B -I '^#' -I '[0-9][0-9]:[0-9][0-9]' $a $b > /dev/null" >&2
  table "$work/table.json"
  echo
}

{
  echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(date -u +%Y-%m-%d); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
  echo
  if (( ! only )); then
    run "1,000,000 lines, 1% changed" "$data/m1.1" "$data/m1.2"
    run "100,000 lines, 10% changed" "$data/k100.1" "$data/k100.2"
    run "Two unrelated 20,000-line files" "$data/u1.1" "$data/u2.1"
  fi
  (( large )) && run "10,000,000 lines, 1% changed" "$data/m10.1" "$data/m10.2" --warmup 0 --runs 3
  (( small )) && run_small "$data/one.1" "$data/one.2"
  (( edited )) && run "100,000 source-like lines, 1% changed" "$data/e100k.1" "$data/e100k.2" --warmup 2 --min-runs 20
  (( edited )) && run "1,000,000 source-like lines, 1% changed" "$data/e1m.1" "$data/e1m.2"
  (( edited && large )) && run "10,000,000 source-like lines, 1% changed" "$data/e10m.1" "$data/e10m.2" --warmup 0 --runs 3
  (( options )) && run_options "$data/m1.1" "$data/m1.2"
  (( unrelated )) && run_unrelated 1 "Two unrelated 100,000-line source-like texts" "$data/src100k.1" "$data/src100k.2" --warmup 1 --min-runs 5
  (( unrelated )) && run_unrelated 0 "Two unrelated 1,000,000-line source-like texts" "$data/src1m.1" "$data/src1m.2" --warmup 0 --runs 3
  (( repetitive )) && run "200,000 lines each drawn from the same 20 distinct lines" "$data/rep.1" "$data/rep.2" --warmup 0 --runs 1
  true
} > "$out"
