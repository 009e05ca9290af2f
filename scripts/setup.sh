#!/usr/bin/env bash
# Installs what building, testing, fuzzing and packaging need on Debian 12, skipping what is there.
#   setup.sh        everything: the Linux build, the sanitizers, the fuzzers, the Windows build,
#                   and the tests' RCON client, put into tests/rcon at its locked version (npm ci)
#   setup.sh linux  the Linux build alone, with its tests and benchmarks (what the demo needs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # the build
  cmake ninja-build g++ pkg-config
  # libraries
  nlohmann-json3-dev libspdlog-dev libfmt-dev libedit-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
mode=${1:-all}
case $mode in
  linux) ;;
  all)
    packages+=(
      valgrind
      # node runs the RCON tests' client
      nodejs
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
[[ $mode == linux ]] || command -v npm >/dev/null || missing+=(npm)

# rcon-srcds, exactly as tests/rcon/package-lock.json pins it (version and integrity hash), with
# no install scripts run; nothing when that version is there already. Without it (no npm
# registry here, say) only the test sim.rcon_client cannot run: it is skipped, and said so.
install_rcon_client() {
  local dir=$here/tests/rcon locked installed
  locked=$(node -p "require('$dir/package-lock.json').packages['node_modules/rcon-srcds'].version")
  installed=$(node -p "require('$dir/node_modules/rcon-srcds/package.json').version" 2>/dev/null ||
    true)
  [[ $locked == "$installed" ]] && return 0
  echo "setup: installing the RCON tests' client rcon-srcds $locked into tests/rcon"
  if ! (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
    rm -rf "$dir/node_modules"
    echo "setup: the RCON tests' client did not install (npm ci in tests/rcon failed, above):" \
      "it is only for the test sim.rcon_client, which tries the simulator's RCON with a client" \
      "nobody here wrote; that test is skipped, everything else goes on" >&2
    return 0
  fi
  # Root's install into a user's checkout belongs to the checkout's owner, as the rest of it does.
  if [[ $(id -u) -eq 0 ]]; then
    chown -R --reference="$dir" "$dir/node_modules"
  fi
}

if ! ((${#missing[@]})); then
  [[ $mode == linux ]] || install_rcon_client
  exit 0
fi

# sudo without asking first, and with its password where there is a terminal to ask on; never a
# wait for a password that nobody can type (CI).
can_sudo() {
  command -v sudo >/dev/null || return 1
  sudo -n true 2>/dev/null && return 0
  [[ -t 0 ]] && sudo -v
}
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! can_sudo; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: sudo cannot be used here: run the setup once as root," \
      "su -c 'bash $here/scripts/setup.sh $mode', then this command again" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
if [[ $mode != linux ]] && ((${#missing[@]} >= 5)); then
  echo "setup: a first install (wine and clang-19 are large) takes minutes"
fi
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
[[ $mode == linux ]] || install_rcon_client
echo "setup: done"
