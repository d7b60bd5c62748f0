#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# GoogleTest suites (g++), each libFuzzer target for a short while (clang,
# address and undefined-behaviour sanitizers), then the Windows half
# (platform layer, ReflashDll.dll, reflash-cli.exe and their tests) cross-built
# with mingw-w64 and run under Wine.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# Lets ccache reuse objects between clones of the project.
export CCACHE_BASEDIR="$PWD"

build_dir=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DVANTREL_WARNINGS_AS_ERRORS=${VANTREL_WARNINGS_AS_ERRORS:-ON} >/dev/null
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

windows_status=0
if [ "${VANTREL_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== The Windows half under Wine =="
  windows_dir=${VANTREL_WINDOWS_BUILD_DIR:-build-windows}
  # Only what needs no Qt; the whole updates run against this build's
  # instrument-sim.
  cmake -S . -B "$windows_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MingwW64.cmake -DVANTREL_WITH_QT=OFF \
    -DVANTREL_WARNINGS_AS_ERRORS=${VANTREL_WARNINGS_AS_ERRORS:-ON} \
    "-DVANTREL_HOST_OUTPUT_DIR=$(cd "$build_dir" && pwd)/bin" >/dev/null
  cmake --build "$windows_dir"
  ctest --test-dir "$windows_dir" --output-on-failure --timeout 300 -j2 || windows_status=$?
fi

[ "$fuzz_status" -ne 0 ] && exit "$fuzz_status"
[ "$package_status" -ne 0 ] && exit "$package_status"
exit $windows_status
