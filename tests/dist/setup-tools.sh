#!/usr/bin/env bash
# Installs the programs the documentation and packaging tests use (groff,
# bash-completion, zsh, fish, dpkg) when they are missing and apt-get can
# install them. Never fails: a test whose program is still missing skips and
# says why.
set -u

need=()
command -v groff >/dev/null || need+=(groff-base)
[[ -f /usr/share/bash-completion/bash_completion ]] || need+=(bash-completion)
command -v zsh >/dev/null || need+=(zsh)
command -v fish >/dev/null || need+=(fish)
command -v dpkg-deb >/dev/null || need+=(dpkg)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
((${#need[@]})) || exit 0

if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
    echo "setup-tools: cannot install ${need[*]} (needs apt-get as root); their tests will skip"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
if timeout 300 apt-get update -qq >/dev/null 2>&1 &&
    timeout 600 apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null 2>&1; then
    echo "setup-tools: installed ${need[*]}"
else
    echo "setup-tools: apt-get could not install ${need[*]}; their tests will skip"
fi
exit 0
