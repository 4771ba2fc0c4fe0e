#!/usr/bin/env bash
# tools/deps.sh, for a user who is not root: missing packages are named with the command to run as
# root whenever sudo cannot be used here (not installed, or wanting a password with no terminal).
# Fake id, dpkg-query, sudo and apt-get on the PATH play the machine.
set -uo pipefail
deps="$1"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
cat >"$fake/id" <<'X'
#!/bin/sh
case "$1" in -nG) echo "$FAKE_GROUPS" ;; *) echo 1000 ;; esac
X
cat >"$fake/dpkg-query" <<'X'
#!/bin/sh
# Every package is installed but xvfb.
case "$*" in *" xvfb") echo "unknown ok not-installed" ;; *) echo "install ok installed" ;; esac
X
cat >"$fake/apt-get" <<'X'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
X
cat >"$fake/sudo-password" <<'X'
#!/bin/sh
if [ "$1" = "-n" ]; then echo "sudo: a password is required" >&2; exit 1; fi
echo "sudo asked for a password" >>"$FAKE_LOG"; exit 1
X
cat >"$fake/sudo-free" <<'X'
#!/bin/sh
[ "$1" = "-n" ] && shift
"$@"
X
chmod +x "$fake"/*
export FAKE_LOG="$fake/log"
fail=0
run() {  # name sudo-variant (none, password, free) expected-code expected-text [groups]
  local name="$1" variant="$2" code="$3" text="$4" bin="$fake/bin-$2"
  export FAKE_GROUPS="${5:-user sudo}"
  mkdir -p "$bin"
  # Only the fakes and grep: a real sudo or apt-get of this machine is never reached.
  ln -sf "$fake/id" "$fake/dpkg-query" "$fake/apt-get" "$(command -v grep)" "$bin/"
  [ "$variant" != none ] && ln -sf "$fake/sudo-$variant" "$bin/sudo"
  : >"$FAKE_LOG"
  local out rc
  out="$(PATH="$bin" "$BASH" -c 'source "$1"; bingo_install_deps xvfb' _ "$deps" </dev/null 2>&1)"
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -qF "$text" <<<"$out"; then
    echo "$name: expected code $code and '$text', got $rc:"; echo "$out"; fail=1
  elif [ "$variant" = password ] && grep -q "asked for a password" "$FAKE_LOG"; then
    echo "$name: sudo was asked without a terminal"; fail=1
  else
    echo "ok: $name"
  fi
}
run "without sudo" none 1 "apt-get update && apt-get install --no-install-recommends xvfb"
run "sudo wants a password" password 1 "apt-get update && apt-get install --no-install-recommends xvfb"
run "sudo wants a password: the reason" password 1 "sudo needs a password and there is no terminal"
run "a user who may not use sudo" password 1 "This user may not use sudo" "user users"
run "a user who may not use sudo: the command" password 1 \
  "apt-get update && apt-get install --no-install-recommends xvfb" "user users"
run "sudo without a password" free 0 "Installing: xvfb"
grep -q "install -y --no-install-recommends xvfb" "$FAKE_LOG" || { echo "apt-get did not install xvfb"; fail=1; }
exit "$fail"
