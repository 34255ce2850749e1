#!/usr/bin/env bash
# Installs every Debian package Zendrel needs to build, test and benchmark. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libsecret-1-dev libpcre2-dev ca-certificates
  gnome-keyring dbus libsecret-tools # tests run a keyring of their own on a private bus
  libssl-dev # the completion client's TLS test makes a certificate of its own
  rapidjson-dev libsimdjson-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
  python3 python3-openpyxl
  strace
  fonts-wqy-microhei  # wide (CJK) characters, so tests and screenshots measure real glyphs
  # The Windows build and its tests under Wine (scripts/test-windows.sh); googletest is built
  # from its sources there. wine64 puts its loader in /usr/lib/wine, not on PATH.
  g++-mingw-w64-x86-64-posix googletest wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
