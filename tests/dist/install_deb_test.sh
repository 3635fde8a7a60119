#!/usr/bin/env bash
# Packs the .deb with CPack, installs it with dpkg into a scratch root and
# checks its file list, its dependencies and the installed program.
# Usage: install_deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in dpkg dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (apt-get install dpkg-dev)"
        exit 77
    fi
done

if ! (cd "$build" && cpack -G DEB -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack -G DEB"
fi
debs=("$tmp"/pkg/tallix_*.deb)
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == tallix ]] || fail "package name"

# Dependencies: what the executable links, or nothing for a static one.
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -d "$build/tallix" | grep -q NEEDED; then
    [[ "$depends" == *libc6* ]] || fail "Depends lacks libc6: '$depends'"
else
    [[ -z "$depends" ]] || fail "a static build depends on '$depends'"
fi

root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root has none of the libraries, so their dependencies are
# forced; nothing runs inside it.
if ! dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-script-chrootless -i "$deb" >"$tmp/dpkg.log" 2>&1; then
    cat "$tmp/dpkg.log" >&2
    fail "dpkg -i"
fi

expected='/usr/bin/tallix
/usr/share/bash-completion/completions/tallix
/usr/share/doc/tallix/LICENSE
/usr/share/doc/tallix/README.md
/usr/share/doc/tallix/changelog.gz
/usr/share/doc/tallix/copyright
/usr/share/doc/tallix/json.md
/usr/share/fish/vendor_completions.d/tallix.fish
/usr/share/lintian/overrides/tallix
/usr/share/man/man1/tallix.1.gz
/usr/share/zsh/site-functions/_tallix'
listed=$(dpkg --root="$root" -L tallix | while read -r f; do [[ -f "$root$f" ]] && echo "$f"; done | LC_ALL=C sort)
[[ "$listed" == "$expected" ]] || fail "dpkg -L tallix lists:"$'\n'"$listed"
[[ $(dpkg --root="$root" -s tallix | sed -n 's/^Status: //p') == "install ok installed" ]] || fail "not installed"

# What a Debian package carries: the man page as rendered, gzipped; the
# changelog of this version; the program stripped.
cmp -s <(gzip -dc "$root/usr/share/man/man1/tallix.1.gz") "$build/doc/tallix.1" || fail "the man page is not the rendered one"
[[ $(gzip -dc "$root/usr/share/doc/tallix/changelog.gz" | head -1) == "tallix ($(dpkg-deb -f "$deb" Version)) "* ]] ||
    fail "the changelog does not start with this version"
! readelf -S "$root/usr/bin/tallix" | grep -q '\.symtab' || fail "the program is not stripped"

got=$(printf 'AB' | "$root/usr/bin/tallix" --json)
want=$(printf 'AB' | "$build/tallix" --json)
[[ "$got" == "$want" ]] || fail "the installed program answers differently"
echo "install of the .deb: ok"
