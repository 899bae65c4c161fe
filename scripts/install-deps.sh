#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs. Quick when everything is present.
# Usage: install-deps.sh [build|test|bench|fuzz|package]...
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libicu-dev libdeflate-dev libre2-dev
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libpoppler-qt6-dev
          fonts-dejavu-core fonts-liberation2)
for what in "$@"; do
  case "$what" in
    build) ;;
    test) packages+=(libgtest-dev libgmock-dev xvfb xauth libreoffice-writer-nogui openssl git clang-format patch poppler-utils) ;;
    bench) packages+=(libbenchmark-dev hyperfine diffutils git time jq) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # the Debian package and its checks (scripts/package.sh, scripts/package-check.sh)
    package) packages+=(dpkg-dev file help2man lintian appstream desktop-file-utils man-db bash-completion) ;;
    *) echo "install-deps.sh: unknown set '$what'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  # installed, also while a trigger of another install is still to run
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq '^install ok (installed|triggers-pending|triggers-awaited)$' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
# waits for another install that holds the lock instead of failing
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 \
  "${missing[@]}"
