#!/usr/bin/env bash
# Installs what building, testing, fuzzing and packaging need on Debian 12, skipping what is there.
#   setup.sh        everything: the Linux build, the sanitizers, the fuzzers, the Windows build
#   setup.sh linux  the Linux build alone, with its tests and benchmarks (what the demo needs)
# Both also put the tests' RCON client into tests/rcon at its locked version (npm ci).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # the build
  cmake ninja-build g++ pkg-config
  # libraries
  nlohmann-json3-dev libspdlog-dev libfmt-dev libedit-dev
  # tests and benchmarks; node runs the RCON tests' client
  googletest libgtest-dev libgmock-dev libbenchmark-dev nodejs
)
mode=${1:-all}
case $mode in
  linux) ;;
  all)
    packages+=(
      valgrind
      # clang: the function sanitizer and the fuzzers; clang-format keeps the style
      clang libclang-rt-14-dev clang-format
      # the Windows build with Microsoft's ABI, and its tests under wine
      clang-19 lld-19 llvm-19 libwine-dev wine wine64
      # reading the Windows package
      unzip
    )
    ;;
  *) echo "usage: $0 [linux|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Debian's npm, unless the nodejs installed brings its own.
command -v npm >/dev/null || missing+=(npm)

# rcon-srcds, exactly as tests/rcon/package-lock.json pins it (version and integrity hash), with
# no install scripts run; nothing when that version is there already.
install_rcon_client() {
  local dir=$here/tests/rcon locked installed
  locked=$(node -p "require('$dir/package-lock.json').packages['node_modules/rcon-srcds'].version")
  installed=$(node -p "require('$dir/node_modules/rcon-srcds/package.json').version" 2>/dev/null ||
    true)
  [[ $locked == "$installed" ]] && return 0
  echo "setup: installing the RCON tests' client rcon-srcds $locked into tests/rcon"
  (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}

if ! ((${#missing[@]})); then
  install_rcon_client
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: there is no sudo here; run 'bash scripts/setup.sh $mode' as root once" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
((${#missing[@]} < 5)) || echo "setup: a first install (wine and clang-19 are large) takes minutes"
"${as_root[@]}" apt-get update -qq
# One line per package unpacked, so that a long install shows it is moving.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
  "${missing[@]}" | grep --line-buffered -E '^(Unpacking|Setting up) ' | sed -u 's/^/setup: /' ||
  true
# The filter hides apt's own status; ask dpkg whether everything arrived.
for package in "${missing[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "setup: $package did not install; run: apt-get install $package" >&2
    exit 1
  fi
done
install_rcon_client
echo "setup: done"
