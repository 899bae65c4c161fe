#!/usr/bin/env bash
# Builds the Debian package dist/velquist_<version>_amd64.deb: the programs in /usr/bin, their
# data in /usr/share/velquist, the manual pages, the desktop entry, the AppStream description
# and the bash completion; then checks it with lintian, appstreamcli and desktop-file-validate.
# Usage: package.sh [BUILD-FOLDER]
#   BUILD-FOLDER  a release build folder to reuse (the tests use "build"); by default the
#                 package is built in "build-package" without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build package

build=${1:-build-package}
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DVELQUIST_MAN_PAGES=ON >/dev/null # keeps the folder's other settings
else
    launcher=()
    ! command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_BUILD_TESTS=OFF -DVELQUIST_MAN_PAGES=ON \
          "${launcher[@]}"
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    grep -q '^VELQUIST_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "package.sh: $build is not a plain release build" >&2
    exit 2
fi
cmake --build "$build" -j "$(nproc)"

mkdir -p dist
rm -f dist/velquist_*_amd64.deb
rm -rf "$build/_CPack_Packages"
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
mv "$build"/cpack/velquist_*_amd64.deb dist/
deb=$(ls dist/velquist_*_amd64.deb)

# the files of the package that have checkers of their own
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
dpkg-deb -x "$deb" "$staged"
# the desktop entry: no error, no warning, not even a hint
desktop-file-validate "$staged/usr/share/applications/velquist.desktop" >"$staged/desktop.log" 2>&1 || true
if [ -s "$staged/desktop.log" ]; then
    cat "$staged/desktop.log" >&2
    echo "package.sh: desktop-file-validate found fault with the desktop entry" >&2
    exit 1
fi
# the AppStream description: any remark fails but the pedantic ones; appstreamcli does not know
# the reserved top-level domain .example of the default host and wonders whether the id is
# reversed DNS at all
metainfo=$(ls "$staged"/usr/share/metainfo/*.metainfo.xml)
overrides=()
case $(basename "$metainfo") in example.*) overrides=(--override=cid-maybe-not-rdns=pedantic) ;; esac
appstreamcli validate --no-net --strict "${overrides[@]}" "$metainfo"
# lintian: errors fail the build; the warnings left are explained in docs/packaging.md
lintian --fail-on error "$deb"
echo "package.sh: made $deb"
