#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  python3
  qt6-base-dev qt6-base-dev-tools
  libpugixml-dev libsimpleini-dev
  libserialport-dev libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev
  libarchive-dev libsodium-dev openssl
  clang libclang-rt-14-dev
  mbpoll
  python3-pymodbus python3-serial-asyncio
  libxml2-utils
  xvfb xauth
  # The Debian package: building it, drawing its icons, checking it.
  dpkg-dev fakeroot librsvg2-bin lintian desktop-file-utils appstream man-db
  # The Windows half: cross compilers, and Wine to run what they build;
  # socat links the pseudo-terminals that stand in for COM ports there.
  g++-mingw-w64-x86-64-posix wine socat
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; refresh them only when an install is needed.
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
