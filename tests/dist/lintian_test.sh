#!/usr/bin/env bash
# Packs the .deb with CPack and holds it to lintian: no error and no
# warning. Skips, saying so, when lintian is not installed.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for tool in lintian dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (apt-get install lintian dpkg-dev)"
        exit 77
    fi
done

if ! (cd "$build" && cpack -G DEB -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
fi
debs=("$tmp"/pkg/tallix_*.deb)
# Lintian refuses to run as root unless told it may.
if ! lintian --allow-root --fail-on error,warning --tag-display-limit 0 "${debs[0]}"; then
    echo "FAIL: lintian reports errors or warnings on ${debs[0]##*/}" >&2
    exit 1
fi
echo "lintian on ${debs[0]##*/}: clean"
