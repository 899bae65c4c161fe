#!/usr/bin/env bash
# The false-move survey of docs/moved-blocks.md: every change of a source file (src/) and of the
# prose (README.md, docs/*.md) in this repository's history, as the pair (version before, version
# after), through moves-survey under several minimum sizes.
#
# Usage: bench/moves-survey.sh [BUILD_DIR] [--show LINES CHARS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
[[ -x $build/bench/moves-survey ]] || cmake --build "$build" --target moves-survey >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
survey() { # $1: name, then the paths
  local name=$1; shift
  : > "$work/$name.pairs"
  local n=0
  git log --format=%H --no-merges -- "$@" | while read -r rev; do
    git diff-tree --no-commit-id --name-only -r --diff-filter=M "$rev" -- "$@" | while read -r path; do
      n=$((n + 1))
      git show "$rev^:$path" > "$work/$name.$rev.$n.1" 2>/dev/null || continue
      git show "$rev:$path" > "$work/$name.$rev.$n.2"
      echo "$work/$name.$rev.$n.1 $work/$name.$rev.$n.2" >> "$work/$name.pairs"
    done
  done
  echo "## $name"
  "$build/bench/moves-survey" < "$work/$name.pairs"
}
if [[ $# -gt 0 ]]; then
  args=("$@")
  survey code src/ > /dev/null; "$build/bench/moves-survey" "${args[@]}" < "$work/code.pairs"
  survey prose README.md 'docs/*.md' > /dev/null; "$build/bench/moves-survey" "${args[@]}" < "$work/prose.pairs"
  exit
fi
survey code src/
survey prose README.md 'docs/*.md'
