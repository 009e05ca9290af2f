#!/usr/bin/env bash
# scripts/setup.sh on a copy of the checkout, with fake package tools: it gives its advice where
# sudo cannot be used and never waits for a password, installs the RCON tests' client with the
# tests' setup only, goes on without it when npm fails, and leaves root's install to the
# checkout's owner.
#   check_setup.sh SETUP_SCRIPT RCON_FOLDER
set -euo pipefail
setup=$1 rcon=$2
# setup reads the client's locked version with node, as the tests' setup installs it.
command -v node >/dev/null || { echo "setup checks: SKIPPED: node is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checkout=$work/checkout fake=$work/bin
mkdir -p "$checkout/scripts" "$checkout/tests/rcon" "$fake"
cp "$setup" "$checkout/scripts/setup.sh"
cp "$rcon/package.json" "$rcon/package-lock.json" "$checkout/tests/rcon/"

# dpkg-query knows every package but those in FAKE_MISSING; id -u says FAKE_UID where it is set;
# sudo may do nothing without a password; npm ci fails where FAKE_NPM says so, and every call to
# npm or apt-get is written down.
cat >"$fake/dpkg-query" <<'EOS'
#!/bin/sh
for missing in $FAKE_MISSING; do [ "$missing" = "$3" ] && exit 1; done
echo "install ok installed"
EOS
cat >"$fake/id" <<'EOS'
#!/bin/sh
if [ "$1" = -u ] && [ -n "$FAKE_UID" ]; then echo "$FAKE_UID"; else exec /usr/bin/id "$@"; fi
EOS
cat >"$fake/sudo" <<'EOS'
#!/bin/sh
echo "sudo $*" >>"$FAKE_CALLS"
[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
echo "sudo waited for a password" >&2
exit 1
EOS
cat >"$fake/npm" <<'EOS'
#!/bin/sh
echo "npm $*" >>"$FAKE_CALLS"
if [ "$FAKE_NPM" = fails ]; then
  mkdir -p node_modules/half
  echo "npm error code ECONNREFUSED" >&2
  exit 1
fi
mkdir -p node_modules/rcon-srcds
echo '{"version": "2.1.1"}' >node_modules/rcon-srcds/package.json
EOS
printf '#!/bin/sh\necho "apt-get $*" >>"$FAKE_CALLS"\nexit 1\n' >"$fake/apt-get"
chmod +x "$fake"/*
export PATH="$fake:$PATH" FAKE_CALLS=$work/calls FAKE_MISSING= FAKE_UID= FAKE_NPM=

problems=0
problem() {
  echo "$1: $2" >&2
  echo "--- what setup said:" >&2
  cat "$work/out" >&2
  problems=1
}
run() {  # name, expected status, setup's arguments...
  local name=$1 expected=$2 status=0
  shift 2
  rm -rf "$checkout/tests/rcon/node_modules" "$FAKE_CALLS"
  touch "$FAKE_CALLS"
  timeout 30 bash "$checkout/scripts/setup.sh" "$@" </dev/null >"$work/out" 2>&1 || status=$?
  [[ $status == "$expected" ]] || problem "$name" "exit $status, not $expected"
}
said() {  # name, a phrase setup must have said
  grep -qF -- "$2" "$work/out" || problem "$1" "it did not say \"$2\""
}

FAKE_UID=1000 FAKE_MISSING=cmake run "sudo cannot be used" 1 linux
said "sudo cannot be used" "su -c 'bash $checkout/scripts/setup.sh linux'"
if grep -q "waited for a password" "$work/out"; then
  problem "sudo cannot be used" "it asked for a password"
fi
grep -q "^apt-get" "$FAKE_CALLS" && problem "sudo cannot be used" "it ran apt-get"

run "the demo's setup" 0 linux
grep -q "^npm" "$FAKE_CALLS" && problem "the demo's setup" "it ran npm"
grep -qi wine "$work/out" && problem "the demo's setup" "it spoke of wine"

FAKE_NPM=fails run "npm fails" 0
said "npm fails" "only for the test sim.rcon_client"
[[ ! -e $checkout/tests/rcon/node_modules ]] || problem "npm fails" "a half install stayed"

run "the tests' setup" 0
[[ -f $checkout/tests/rcon/node_modules/rcon-srcds/package.json ]] ||
  problem "the tests' setup" "the RCON client is not installed"

if [[ $(/usr/bin/id -u) == 0 ]]; then
  chown -R 65534:65534 "$checkout"
  run "root in a user's checkout" 0
  owned=$(find "$checkout" ! -user 65534)
  [[ -z $owned ]] || problem "root in a user's checkout" "root owns $owned"
else
  echo "root in a user's checkout: not checked, this test runs as $(/usr/bin/id -un)"
fi
exit "$problems"
