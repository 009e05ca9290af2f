#!/usr/bin/env bash
# Builds and runs every test: Linux with warnings as errors, Linux under GCC's and clang's
# sanitizers, the Windows build under wine, the Visual Studio route with clang-cl, and a short run
# of each fuzz target. Installs what is missing first.
#   MENDWELL_FUZZ_SECONDS=<n> sets how long each fuzz target runs (20).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

# The Windows builds need what ../shared/msvc-abi holds (Microsoft's STL, the host's spdlog), or
# the paths MENDWELL_MSVC_STL and MENDWELL_HOST_SPDLOG name.
presets=(ci asan clang-asan windows clang-cl fuzz)
stl=${MENDWELL_MSVC_STL:-../shared/msvc-abi/stl/stl}
host_spdlog=${MENDWELL_HOST_SPDLOG:-../shared/msvc-abi/host-spdlog/include}
windows=yes
if [[ ! -f $stl/inc/yvals_core.h || ! -f $host_spdlog/spdlog/sinks/sink.h ]]; then
  windows=no
  presets=(ci asan clang-asan fuzz)
fi

# The clang-cl preset builds only what vs2022 builds, the module and the checker, with no tests:
# never the stand-in (clang has the GCC builtins it uses, cl does not); its module must take from
# version.dll only the real host's names and export nothing, and its checker must accept the
# shipped config.json and refuse a broken file, under wine.
check_clang_cl() {
  local build=build/clang-cl
  local targets
  targets=$(ninja -C $build -t targets all)
  if grep -q '^bin/version\.dll:' <<<"$targets"; then
    echo "clang-cl: the build makes the stand-in, which the vs2022 route cannot compile" >&2
    return 1
  fi
  # Windows makes no symbolic links without a privilege: the route must build without one.
  local links
  links=$(find $build -type l | head -n 3)
  if [[ -n $links ]]; then
    echo "clang-cl: the build made symbolic links, which the vs2022 route cannot: $links" >&2
    return 1
  fi
  cmake -DREADOBJ=llvm-readobj-19 -DMODULE=$build/plugin/Mendwell.dll \
    -DHOST_DEF=arkapi/host-exports.def -P tests/windows/check_module.cmake
  local checker=(cmake/wine-run.sh "$PWD/$build/wine" $build/bin/mendwell-check-config.exe)
  "${checker[@]}" $build/packaging/config.json
  printf '{"Mendwell": {"Enabled": tru' >$build/broken.json
  local output status=0
  output=$("${checker[@]}" $build/broken.json 2>&1) || status=$?
  if ((status != 1)); then
    echo "$output"
    echo "clang-cl: the checker answered a broken file with exit $status, not 1" >&2
    return 1
  fi
}

# The Windows presets run as on a fresh system, with no locale at all, whatever the caller's: the
# wine runner must give their programs a UTF-8 one by itself.
without_locale() {
  (
    # shellcheck disable=SC2046 # the names of the LC_ variables, one word each
    unset LANG LANGUAGE $(compgen -e | grep '^LC_')
    "$@"
  )
}

run_preset() {
  local preset=$1
  if [[ $preset == clang-cl ]]; then
    echo "=== clang-cl: configure, build, check the module and the checker"
    cmake --preset clang-cl >/dev/null
    cmake --build --preset clang-cl -j "$jobs"
    check_clang_cl
    return
  fi
  echo "=== ${preset}: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [[ $preset == windows ]]; then
    # The same tests again, on msvcp140.dll built from Microsoft's sources in place of wine's.
    echo "=== windows-msstl: the windows preset's tests on Microsoft's msvcp140.dll"
    ctest --preset windows-msstl -j "$jobs"
  fi
}

for preset in "${presets[@]}"; do
  case $preset in
    windows | clang-cl) without_locale run_preset "$preset" ;;
    *) run_preset "$preset" ;;
  esac
done

bash fuzz/run.sh build/fuzz "${MENDWELL_FUZZ_SECONDS:-20}"

skipped=()
if [[ $windows == no ]]; then
  skipped+=("the Windows build under wine (and with it the scenarios on the real host, ArkApi built from its sources), its second run on msvcp140.dll built from Microsoft's STL sources (windows-msstl) and the clang-cl route (no Microsoft STL or host spdlog: put ../shared/msvc-abi beside the checkout, or set MENDWELL_MSVC_STL and MENDWELL_HOST_SPDLOG)")
fi
# The windows preset's scenarios on the host's own code need its sources and MinHook's.
if [[ $windows == yes && (! -f ../shared/arkapi-sdk/version/version.cpp || ! -f ../shared/minhook/src/hook.c) ]]; then
  skipped+=("the scenarios on the real host, ArkApi built from its sources (arkapi-host.*: no ../shared/arkapi-sdk or ../shared/minhook beside the checkout)")
fi
if [[ ! -d ../shared/corpus ]]; then
  skipped+=("the JSON corpus tests and fuzzer seeds (no ../shared/corpus)")
fi
if [[ ! -f tests/rcon/node_modules/rcon-srcds/package.json ]]; then
  skipped+=("the RCON client test sim.rcon_client (rcon-srcds not installed: npm ci failed in setup)")
fi
if (($(id -u) != 0)); then
  skipped+=("the small-disk save tests (SmallDisk.*), which mount a tmpfs and need root")
else
  skipped+=("the read-only folder save test, which root writes through")
fi
ran=("${presets[@]}")
if [[ $windows == yes ]]; then
  ran=("${ran[@]/windows/windows windows-msstl}")
fi
summary="test: all presets passed (${ran[*]}) and every fuzz target ran"
for ((i = 0; i < ${#skipped[@]}; ++i)); do
  summary+="$( ((i == 0)) && echo "; skipped: " || echo "; ")${skipped[i]}"
done
echo "$summary"
