#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
#   scripts/install-deps.sh            what ./test.sh needs
#   scripts/install-deps.sh --wine32   also Wine's 32-bit half (multiarch
#                                      i386), which runs the tests of the
#                                      32-bit Windows build
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

with_wine32=0
for argument in "$@"; do
  case "$argument" in
  --wine32) with_wine32=1 ;;
  *)
    echo "usage: $0 [--wine32]" >&2
    exit 2
    ;;
  esac
done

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
  # The Windows half: cross compilers (64 and 32 bits), and Wine to run what
  # they build; socat links the pseudo-terminals that stand in for COM ports
  # there.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine socat
)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

# install PACKAGE...: installs those that are missing.
install() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "install-deps: installing ${missing[*]}"
  # A fresh machine has no package lists yet; refresh them only when an
  # install is needed.
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Wine runs 32-bit programs with its i386 half, which needs the i386
# architecture beside amd64 (a few hundred packages; apt may bring the amd64
# C library up to the archive's version, as both halves need the same).
install_wine32() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture"
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  install wine32:i386
}

install "${packages[@]}"
if [ "$with_wine32" = 1 ]; then
  install_wine32
fi
