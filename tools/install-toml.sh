#!/usr/bin/env bash
# Installs toml++ (libtomlplusplus-dev), which the build reads the policy
# file with, when it is missing and apt-get can install it. Never fails: the
# configure step that calls it says what is missing when it still is.
set -u

[[ -f /usr/include/toml++/toml.h ]] && exit 0
if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
    echo "install-toml: cannot install libtomlplusplus-dev (needs apt-get as root)"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
if timeout 300 apt-get update -qq >/dev/null 2>&1 &&
    timeout 600 apt-get install -y -qq --no-install-recommends libtomlplusplus-dev >/dev/null 2>&1; then
    echo "install-toml: installed libtomlplusplus-dev"
else
    echo "install-toml: apt-get could not install libtomlplusplus-dev"
fi
exit 0
