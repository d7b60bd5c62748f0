#!/usr/bin/env bash
# Builds the Debian package and the .tar.gz of a built tree with CPack and
# checks them as a technician gets them: the package's file list and
# control fields, the library's SONAME, the desktop entry, the AppStream
# metadata and lintian (no error), then the programs unpacked into a
# temporary root (dpkg -x) and run from there, again after the tree was
# moved elsewhere, and from the archive. Nothing is installed on this
# machine.
#
# Usage: scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$(cd "${1:-build}" && pwd)

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}
# check DESCRIPTION COMMAND...: one check, its output shown when it fails.
check() {
  local what=$1 output
  shift
  if output=$("$@" 2>&1); then
    pass
  else
    fail "$what"
    printf '%s\n' "$output" | tail -n 40
  fi
}

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "package: cpack in $build_dir"
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G "DEB;TGZ" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  echo "FAILED: cpack"
  exit 1
}
deb=$(ls "$build_dir"/packages/vantrel_*.deb)
tgz=$(ls "$build_dir"/packages/vantrel_*.tar.gz)
echo "package: $(basename "$deb"), $(basename "$tgz")"
app_id=$(sed -n 's/^set(VANTREL_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)

# --- What the package holds ---------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
# The library folder is the one GNUInstallDirs chose (lib, or lib/<multiarch>).
libdir=$(sed -n 's|^\(/usr/lib.*\)/libReflashDll\.so\.1$|\1|p' "$work/files")
libdir=${libdir:-/usr/lib}
for file in \
  /usr/bin/Vantrel /usr/bin/vantrel-cli /usr/bin/instrument-sim /usr/bin/reflash-cli /usr/bin/KeldaUpdater \
  "$libdir/libReflashDll.so.1" "$libdir/libReflashDll.so" /usr/include/ReflashDll.h \
  /usr/share/vantrel/descriptors/km800_101.kdd /usr/share/vantrel/descriptors/km800_101.kid \
  /usr/share/vantrel/strings/english.ksl /usr/share/vantrel/strings/portugues.ksl \
  /usr/share/vantrel/images/KM-800.bmp /usr/share/vantrel/images/generic.bmp \
  /usr/share/vantrel/firmwares/KM-800_v102.hex /usr/share/vantrel/fonts/LiquidCrystalKelda.ttf \
  /usr/share/vantrel/extensions.ini /usr/share/vantrel/updater/KeldaUpdaterLocalization.xml \
  "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" "/usr/share/icons/hicolor/48x48/apps/$app_id.png" \
  /usr/lib/udev/rules.d/70-vantrel-bootloaders.rules \
  /usr/share/man/man1/vantrel-cli.1.gz /usr/share/man/man1/instrument-sim.1.gz \
  /usr/share/man/man1/reflash-cli.1.gz /usr/share/man/man1/Vantrel.1.gz \
  /usr/share/bash-completion/completions/vantrel-cli \
  /usr/share/doc/vantrel/copyright /usr/share/doc/vantrel/changelog.gz; do
  check "the package holds $file" grep -qxF "$file" "$work/files"
done
# Only what was meant: no test program, no test build of the library.
check "the package holds no test build" bash -c "! grep -E 'Test|tests-bin|screenshots' '$work/files'"

dpkg-deb -f "$deb" >"$work/control"
check "Depends worked out from the binaries" grep -Eq '^Depends:.*libc6.*' "$work/control"
check "Depends names Qt" grep -Eq '^Depends:.*libqt6widgets6' "$work/control"
for field in Maintainer Section Description; do
  check "control field $field" grep -q "^$field: ." "$work/control"
done

mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
library=$(readlink -f "$work/root$libdir/libReflashDll.so")
check "libReflashDll's SONAME carries its major version" \
  bash -c "objdump -p '$library' | grep -Eq 'SONAME +libReflashDll\\.so\\.1\$'"
check "libReflashDll's file carries its whole version" \
  bash -c "[[ '$(basename "$library")' =~ ^libReflashDll\\.so\\.[0-9]+\\.[0-9]+\\.[0-9]+\$ ]]"

# The udev rules name the bootloader the firmware window selects.
vendor=$(sed -n 's/.*BootloaderVendorId = 0x\([0-9A-Fa-f]*\);/\1/p' app/FBootLoader.cpp | tr 'A-F' 'a-f')
product=$(sed -n 's/.*BootloaderProductId = 0x\([0-9A-Fa-f]*\);/\1/p' app/FBootLoader.cpp | tr 'A-F' 'a-f')
rules="$work/root/usr/lib/udev/rules.d/70-vantrel-bootloaders.rules"
check "udev rules open the hidraw node of $vendor:$product to the seat's user" \
  grep -Eq "^SUBSYSTEM==\"hidraw\", ATTRS\\{idVendor\\}==\"$vendor\", ATTRS\\{idProduct\\}==\"$product\", TAG\\+=\"uaccess\"" "$rules"

# --- Validators ------------------------------------------------------------
check "desktop-file-validate" desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net \
  "$work/root/usr/share/metainfo/$app_id.metainfo.xml"
lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 || true
check "lintian reports no error" bash -c "! grep -E '^E: ' '$work/lintian'"
grep -E '^[EW]: ' "$work/lintian" | sed 's/^/lintian: /' || true

# --- The unpacked programs ------------------------------------------------
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset VANTREL_DATA_DIR
. scripts/simulated-instrument.sh

# run_programs ROOT LABEL: the unpacked programs find their data in ROOT.
run_programs() {
  local root=$1 label=$2 bin="$1/usr/bin" data="$1/usr/share/vantrel"
  export VANTREL_SETTINGS_DIR="$work/user-$label"
  mkdir -p "$VANTREL_SETTINGS_DIR"

  "$bin/vantrel-cli" catalogue >"$work/catalogue" 2>&1 || true
  check "$label: vantrel-cli catalogue lists the bundled KM-800 from $data" \
    grep -q "KM-800.*$data/descriptors\$" "$work/catalogue"
  check "$label: vantrel-cli catalogue lists the six bundled models" \
    bash -c "[ \$(grep -c '^id=' '$work/catalogue') -eq 6 ]"

  # A description of the user's own is read after the shipped ones.
  mkdir -p "$VANTREL_SETTINGS_DIR/descriptors"
  cp "$data/descriptors/kx110_113.kdd" "$data/descriptors/kx110_113.kid" "$VANTREL_SETTINGS_DIR/descriptors/"
  "$bin/vantrel-cli" catalogue >"$work/catalogue" 2>&1 || true
  check "$label: vantrel-cli catalogue names the user's folder for a description added there" \
    grep -q "KX-110.*$VANTREL_SETTINGS_DIR/descriptors\$" "$work/catalogue"
  rm -r "$VANTREL_SETTINGS_DIR/descriptors"

  if start_simulated_instrument "$bin" "$work/sim" >"$work/sim-start" 2>&1; then
    pass
    "$bin/vantrel-cli" read --tcp "$address" >"$work/read" 2>&1 || true
    check "$label: vantrel-cli read reads the KM-800 that instrument-sim serves" \
      grep -q "^HR_" "$work/read"
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  else
    fail "$label: instrument-sim serves the KM-800"
    cat "$work/sim-start"
  fi

  "$bin/reflash-cli" models >"$work/models" 2>&1 || true
  check "$label: reflash-cli models lists the model table" \
    bash -c "[ \$(grep -c . '$work/models') -ge 20 ]"

  "$bin/Vantrel" --self-test >"$work/vantrel" 2>&1 || true
  check "$label: Vantrel starts and shows the start page" grep -qx "page: start" "$work/vantrel"
  check "$label: Vantrel's start page has its texts and the bundled models" \
    bash -c "grep -q '^caption: .' '$work/vantrel' && grep -qx 'descriptions: 6' '$work/vantrel'"
  grep -q "^page: start" "$work/vantrel" || cat "$work/vantrel"
}

run_programs "$work/root" "unpacked"

# The menu entry's Exec line, in a clean environment.
exec_line=$(sed -n 's/^Exec=//p' "$work/root/usr/share/applications/$app_id.desktop")
mkdir -p "$work/home"
env -i HOME="$work/home" PATH="$work/root/usr/bin:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" sh -c "$exec_line --self-test" >"$work/exec" 2>&1 || true
check "the menu entry's Exec line ($exec_line) starts Vantrel from a clean environment" \
  grep -qx "page: start" "$work/exec"

# The tree copied elsewhere still finds its data and library.
mkdir -p "$work/moved/somewhere"
mv "$work/root/usr" "$work/moved/somewhere/usr"
run_programs "$work/moved/somewhere" "moved"

# The archive: the same tree, relocatable.
mkdir -p "$work/archive"
tar -xzf "$tgz" -C "$work/archive"
archive_root=$(ls -d "$work/archive"/vantrel_*)
mkdir -p "$work/archive-root"
mv "$archive_root" "$work/archive-root/usr"
check "the archive holds the same files as the package" \
  bash -c "diff <(cd '$work/archive-root' && find usr -type f -o -type l | sort) \
                <(cd '$work/moved/somewhere' && find usr -type f -o -type l | sort)"
"$work/archive-root/usr/bin/vantrel-cli" catalogue >"$work/catalogue" 2>&1 || true
check "archive: vantrel-cli catalogue lists the bundled models" \
  bash -c "[ \$(grep -c '^id=' '$work/catalogue') -eq 6 ]"

echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
