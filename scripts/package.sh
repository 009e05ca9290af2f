#!/usr/bin/env bash
# Builds the release packages (no tests, no simulator) and checks each archive as an operator gets
# it. Usage: scripts/package.sh [linux|windows]... (both when none is named). The archives land in
# build/packages/: Mendwell-<version>-Linux-<cpu>.tar.gz and Mendwell-<version>-Windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

platforms=("$@")
((${#platforms[@]})) || platforms=(linux windows)
for platform in "${platforms[@]}"; do
  case $platform in
    linux) archive_glob='Mendwell-*-Linux-*.tar.gz' module=libMendwell.so
      checker=mendwell-check-config emulator='' objdump='' ;;
    windows) archive_glob='Mendwell-*-Windows-x64.zip' module=Mendwell.dll
      checker=mendwell-check-config.exe objdump=llvm-objdump-19
      emulator="$PWD/cmake/wine-run.sh|$PWD/build/package-windows/wine" ;;
    *) echo "usage: $0 [linux|windows]..." >&2; exit 2 ;;
  esac
  echo "=== package-${platform}: configure, build, package"
  rm -f build/packages/$archive_glob
  cmake --workflow --preset "package-${platform}"
  archive=$(ls "$PWD"/build/packages/$archive_glob)
  echo "=== package-${platform}: check ${archive}"
  cmake -DARCHIVE="$archive" -DPLATFORM="${platform^}" -DMODULE_NAME="$module" \
    -DCHECKER_NAME="$checker" "-DEMULATOR=$emulator" -DOBJDUMP="$objdump" \
    -DOUTPUT_DIR="$PWD/build/package-${platform}/package-check" -P packaging/check_package.cmake
  echo "Package: $archive"
done
