#!/usr/bin/env bash
# Times `velquist A B` from its start until the result window shows the comparison and the
# program idles, against `diff A B`, in one hyperfine run, and reports the peak memory of both.
# The window runs on the offscreen platform (no display needed) unless QT_QPA_PLATFORM says
# otherwise: on an X server (QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" ...)
# it is drawn as a user's would be. VELQUIST_QUIT_WHEN_SHOWN makes the program end at that point.
#
# Usage: bench/window-vs-diff.sh [--runs N] [BUILD_DIR] FILE1 FILE2 [OUT.md]
#   FILE1 FILE2  the pair, e.g. two files of bench/gen-pair.cpp (compare-peers.sh --data DIR
#                keeps its pairs: DIR/m1.1 DIR/m1.2 is the 1,000,000-line pair)
#   --runs N     timed runs (default 5, after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --runs) runs=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $# -eq 2 ]]; then build=build; else build=$1; shift; fi
a=$(realpath "$1") b=$(realpath "$2")
out=${3:-/dev/stdout}
[[ -x $build/src/ui/velquist ]] || cmake --build "$build" --target velquist >&2
velquist="$PWD/$build/src/ui/velquist"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} VELQUIST_QUIT_WHEN_SHOWN=1
# the memory and CPU time are those of the last timed run of each
usage="/usr/bin/time -f '%M KiB, %U s user + %S s system'"
{
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
       "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo);" \
       "$(date -u +%Y-%m-%d\ %H:%M); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start;" \
       "platform $QT_QPA_PLATFORM${DISPLAY:+ on display $DISPLAY}."
  echo
  echo "Files: $(wc -l < "$a") and $(wc -l < "$b") lines, $(( $(stat -c %s "$a") / 1024 )) and" \
       "$(( $(stat -c %s "$b") / 1024 )) KiB."
  echo
  hyperfine --warmup 1 --runs "$runs" --style none --export-markdown "$work/table.md" \
    --export-json "$work/runs.json" -i \
    -n "velquist A B (until shown and idle)" "$usage -o $work/window.usage $velquist $a $b 2>/dev/null" \
    -n "diff A B" "$usage -o $work/diff.usage diff $a $b > /dev/null" >&2
  cat "$work/table.md"
  echo
  python3 - "$work/runs.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
w, d = r[0]["median"], r[1]["median"]
print(f"Medians: velquist {w * 1000:.1f} ms, diff {d * 1000:.1f} ms: {w / d:.2f} × diff's time;"
      f" load average {open('/proc/loadavg').read().split()[0]} at the end.")
PY
  echo
  files=$(( ($(stat -c %s "$a") + $(stat -c %s "$b")) / 1024 ))
  window=$(tail -1 "$work/window.usage")
  echo "Peak memory (max RSS) and CPU time: velquist $window ($(awk -v m="${window%% *}" -v f="$files" \
       'BEGIN { printf "%.2f", m / f }') × the files); diff $(tail -1 "$work/diff.usage"); the two files: $files KiB."
} > "$out"
