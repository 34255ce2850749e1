#!/usr/bin/env bash
# Installs every Debian package Zendrel needs to build, test and benchmark. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  lld # links the test executables several times faster than ld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-base-private-dev # tests switch on Qt's accessibility events, which only an attached reader does otherwise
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

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# PCRE2 has no mingw-w64 package: the Windows build compiles Debian's own PCRE2 sources (the
# version libpcre2-dev has), kept here. They come through a private apt configuration that lists
# the source packages of the Debian archives this machine already uses, so the machine's own
# apt set-up is left as it was; apt checks them against the archive's signed index.
pcre2_sources=/usr/local/src/zendrel-pcre2
if [ ! -f "$pcre2_sources/CMakeLists.txt" ]; then
  apt_dir=$(mktemp -d)
  trap 'rm -rf "$apt_dir"' EXIT
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 'Origin: Debian' |
    sort -u | while read -r uri release component; do
      echo "deb-src $uri $release $component"
    done >"$apt_dir/parts/debian-sources.list"
  apt_options=(-o Dir::Etc::SourceList="$apt_dir/parts/debian-sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  $sudo apt-get "${apt_options[@]}" update -qq
  # The installed version where the archive still has it, else the release's own.
  version=$(dpkg-query -W -f='${source:Version}' libpcre2-dev)
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  (cd "$apt_dir/source" && { $sudo apt-get "${apt_options[@]}" source -qq "pcre2=$version" >/dev/null 2>&1 ||
     $sudo apt-get "${apt_options[@]}" source -qq "pcre2/$codename" >/dev/null; })
  $sudo mkdir -p "$(dirname "$pcre2_sources")"
  $sudo rm -rf "$pcre2_sources"
  $sudo mv "$(find "$apt_dir/source" -mindepth 1 -maxdepth 1 -type d -name 'pcre2-*')" "$pcre2_sources"
fi
