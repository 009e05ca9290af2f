#!/usr/bin/env bash
# The wine runner with a fake wine: it starts a program again only when wine itself could not
# start it, says so, and lets the program's own failure stand and say so; it runs every program
# in a UTF-8 locale, the caller's own when that is one.
#   check_wine_runner.sh RUNNER
set -euo pipefail
runner=$1
# The restarts are the same on either runtime; the fake prefix has no system folder to put one in.
unset MENDWELL_MSVCP140
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# A wineserver that is always up, and a wine whose behaviour the test names.
printf '#!/bin/sh\nexit 0\n' >"$fake/wineserver"
cat >"$fake/wine" <<'EOS'
#!/bin/sh
count=$(cat "$FAKE_DIR/count" 2>/dev/null || echo 0)
echo $((count + 1)) >"$FAKE_DIR/count"
case "$1:$count" in
  clash:0) echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2; exit 1 ;;
  fails:*) echo "the program's own error" >&2; exit 3 ;;
  locale:*) echo "$(locale charmap) LC_ALL=${LC_ALL-unset}"; exit 0 ;;
  *) echo "ran $1"; exit 0 ;;
esac
EOS
chmod +x "$fake/wine" "$fake/wineserver"
export FAKE_DIR=$fake PATH="$fake:$PATH"
problems=0
check() {  # name, program, expected status, expected starts, a phrase of the error stream
  rm -f "$fake/count"
  local status=0
  "$runner" "$fake/prefix" "$2" >"$fake/out" 2>"$fake/err" || status=$?
  local starts
  starts=$(cat "$fake/count")
  if [[ $status != "$3" || $starts != "$4" ]] || { [[ -n $5 ]] && ! grep -q "$5" "$fake/err"; }; then
    echo "$1: status $status, $starts starts, errors: $(cat "$fake/err")" >&2
    problems=1
  fi
}
mkdir -p "$fake/prefix" && touch "$fake/prefix/.mendwell-ready"
check "a start that wine could not make is made again" clash 0 2 "starting it again"
check "the program's own failure stands" fails 3 1 "exited with status 3 under wine"
check "a program that runs runs once" runs 0 1 ""
# The locale the program sees, for a caller with the locale of a fresh system (none), with the C
# locale, with one that is not installed, and with a UTF-8 one, which the runner leaves alone.
unset_locale=(-u LANG -u LANGUAGE)
for variable in $(compgen -e | grep '^LC_' || true); do
  unset_locale+=(-u "$variable")
done
check_locale() {  # name, expected "charmap LC_ALL=...", the caller's locale variables
  local name=$1 expected=$2 seen
  shift 2
  seen=$(env "${unset_locale[@]}" "$@" "$runner" "$fake/prefix" locale 2>&1) || true
  if [[ $seen != "$expected" ]]; then
    echo "$name: the program saw the locale \"$seen\", not \"$expected\"" >&2
    problems=1
  fi
}
check_locale "no locale set" "UTF-8 LC_ALL=C.UTF-8"
check_locale "the C locale" "UTF-8 LC_ALL=C.UTF-8" LC_ALL=C
check_locale "a locale that is not installed" "UTF-8 LC_ALL=C.UTF-8" LANG=xx_YY.UTF-8
check_locale "a UTF-8 locale" "UTF-8 LC_ALL=unset" LANG=C.UTF-8
if [[ -s $fake/err ]]; then
  echo "a program that ran wrote to the error stream: $(cat "$fake/err")" >&2
  problems=1
fi
exit "$problems"
