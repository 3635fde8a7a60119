#!/usr/bin/env bash
# Packs the .tar.gz with CPack, unpacks it into a temporary prefix and uses
# what it installed there: the program, the man page and the bash completion.
# Usage: install_tgz_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! (cd "$build" && cpack -G TGZ -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack -G TGZ"
fi
tarballs=("$tmp"/pkg/tallix-*.tar.gz)
prefix=$tmp/prefix
mkdir -p "$prefix"
tar -xzf "${tarballs[0]}" -C "$prefix" --strip-components=1

expected='bin/tallix
share/bash-completion/completions/tallix
share/doc/tallix/LICENSE
share/doc/tallix/README.md
share/doc/tallix/json.md
share/fish/vendor_completions.d/tallix.fish
share/man/man1/tallix.1
share/zsh/site-functions/_tallix'
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual" == "$expected" ]] || fail "the archive holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

# `cmake --install` into a prefix lays out the same files.
cmake --install "$build" --prefix "$tmp/direct" >/dev/null || fail "cmake --install --prefix"
direct=$(cd "$tmp/direct" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[[ "$direct" == "$expected" ]] || fail "cmake --install installs:"$'\n'"$direct"
cmp -s "$tmp/direct/share/man/man1/tallix.1" "$build/doc/tallix.1" || fail "the installed man page is not the rendered one"

# The installed program, found on the PATH, answers as the built one does.
export PATH="$prefix/bin:$PATH"
[[ $(command -v tallix) == "$prefix/bin/tallix" ]] || fail "tallix is not found in the prefix"
for args in "" "--json" "--details --json"; do
    # shellcheck disable=SC2086
    want=$(printf 'A\xc3\xa9\xe2\x82\xac' | "$build/tallix" $args)
    # shellcheck disable=SC2086
    got=$(printf 'A\xc3\xa9\xe2\x82\xac' | tallix $args)
    [[ "$got" == "$want" ]] || fail "installed tallix $args differs from the built one"
done
tallix --version | grep -q "(Unicode " || fail "tallix --version: $(tallix --version)"

# The installed man page renders clean and is found under the prefix.
if command -v groff >/dev/null; then
    warnings=$(groff -ww -z -man "$prefix/share/man/man1/tallix.1" 2>&1)
    [[ -z "$warnings" ]] || fail "groff -ww: $warnings"
    if command -v man >/dev/null; then
        page=$(MANWIDTH=80 man -M "$prefix/share/man" -P cat tallix 2>&1)
        grep -q '^NAME' <<<"$page" || fail "man -M PREFIX tallix: $page"
        grep -q -- '--encoding=NAME' <<<"$page" || fail "the man page has no --encoding"
    fi
else
    echo "SKIP (man page): groff is not installed"
fi

# bash-completion finds the completion under the prefix's share folder (named
# in XDG_DATA_DIRS, as for any prefix outside /usr) and loads it on demand.
bc=/usr/share/bash-completion/bash_completion
if [[ -f $bc ]]; then
    reply=$(XDG_DATA_DIRS="$prefix/share" bash --norc --noprofile -c '
        source '"$bc"'
        __load_completion tallix || exit 3
        complete -p tallix
        compopt() { :; }
        COMP_LINE="tallix --encoding=UTF-1"; COMP_POINT=${#COMP_LINE}
        COMP_WORDS=(tallix --encoding = UTF-1); COMP_CWORD=3
        _tallix tallix UTF-1 =
        echo "${COMPREPLY[*]}"' 2>&1)
    want="complete -F _tallix tallix"$'\n'"UTF-16LE UTF-16BE"
    [[ "$reply" == "$want" ]] || fail "bash completion from the prefix: $reply"
else
    echo "SKIP (bash completion): bash-completion is not installed"
fi
echo "install from the .tar.gz: ok"
