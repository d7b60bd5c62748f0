#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# GoogleTest suites (g++), each libFuzzer target for a short while (clang,
# address and undefined-behaviour sanitizers), then the Windows half
# (platform layer, ReflashDll.dll, reflash-cli.exe and their tests) cross-built
# with mingw-w64 and run under Wine.
set -euo pipefail
cd "$(dirname "$0")"

# VANTREL_WITH_WINE32=1 also runs the tests of the 32-bit Windows build, under
# Wine's 32-bit half (a few hundred more packages: minutes on a fresh machine).
with_wine32=${VANTREL_WITH_WINE32:-0}
if [ "$with_wine32" = 1 ]; then
  ./scripts/install-deps.sh --wine32
else
  ./scripts/install-deps.sh
fi
# Lets ccache reuse objects between clones of the project.
export CCACHE_BASEDIR="$PWD"

# The test builds carry no debug information: the compiler then takes about
# 60% of the time (VANTREL_TEST_DEBUG_INFO=1 keeps it, for a debugger). The
# test programs are unity builds, which spares reading the same headers
# again for each file (about 40% of their compile time).
build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_UNITY_TESTS=ON)
if [ "${VANTREL_TEST_DEBUG_INFO:-0}" != 1 ]; then
  build_options+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
else
  build_options+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG")
fi

build_dir=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DVANTREL_WARNINGS_AS_ERRORS=${VANTREL_WARNINGS_AS_ERRORS:-ON} \
  "${build_options[@]}" >/dev/null
cmake --build "$build_dir"

fuzz_status=0
if [ "${VANTREL_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_dir=${VANTREL_FUZZ_BUILD_DIR:-build-fuzz}
  # Light optimisation and line tables only: the fuzzers run for seconds, so
  # a quick build matters more than their speed.
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DVANTREL_WITH_FUZZERS=ON \
    -DVANTREL_WITH_TESTS=OFF -DVANTREL_WITH_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" >/dev/null
  cmake --build "$fuzz_dir" --target $(sed -n 's/^vantrel_add_fuzzer(\([A-Za-z]*\).*/\1/p' fuzz/CMakeLists.txt)
  echo "== Fuzzing each parser for a short while =="
  ctest --test-dir "$fuzz_dir" -L fuzz -j2 --output-on-failure || fuzz_status=$?
fi

# The Debian package and the .tar.gz, built from this tree and checked
# (file list, validators, lintian, the unpacked programs run).
package_status=0
if [ "${VANTREL_SKIP_PACKAGE:-0}" != 1 ]; then
  echo "== The package =="
  ./scripts/check-package.sh "$build_dir" || package_status=$?
fi

echo "== Test suites =="
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j2

# configure_windows FOLDER ARCH: the Windows half (only what needs no Qt) for
# x86_64 or i686; its whole updates run against this build's instrument-sim.
configure_windows() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MingwW64.cmake -DVANTREL_WINDOWS_ARCH="$2" \
    -DVANTREL_WITH_QT=OFF -DVANTREL_WARNINGS_AS_ERRORS=${VANTREL_WARNINGS_AS_ERRORS:-ON} "${build_options[@]}" \
    "-DVANTREL_HOST_OUTPUT_DIR=$(cd "$build_dir" && pwd)/bin" >/dev/null
}

windows_status=0
if [ "${VANTREL_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== The Windows half under Wine =="
  windows_dir=${VANTREL_WINDOWS_BUILD_DIR:-build-windows}
  configure_windows "$windows_dir" x86_64
  cmake --build "$windows_dir"
  ctest --test-dir "$windows_dir" --output-on-failure --timeout 300 -j2 || windows_status=$?

  # The 32-bit library, for 32-bit host programs: always built, with its
  # export table checked; its tests only with Wine's 32-bit half.
  echo "== The 32-bit Windows library =="
  windows32_dir=${VANTREL_WINDOWS32_BUILD_DIR:-build-windows-i686}
  configure_windows "$windows32_dir" i686
  if [ "$with_wine32" = 1 ]; then
    cmake --build "$windows32_dir"
    ctest --test-dir "$windows32_dir" --output-on-failure --timeout 300 -j2 || windows_status=$?
  else
    cmake --build "$windows32_dir" --target ReflashDll reflash-cli
    ctest --test-dir "$windows32_dir" --output-on-failure -R '^reflash_dll_exports$' || windows_status=$?
  fi
fi

[ "$fuzz_status" -ne 0 ] && exit "$fuzz_status"
[ "$package_status" -ne 0 ] && exit "$package_status"
exit $windows_status
