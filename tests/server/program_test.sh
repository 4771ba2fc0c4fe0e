#!/usr/bin/env bash
# The program: a second server on a port in use says so and exits 1; SIGTERM and SIGINT stop a server
# with exit code 0.
set -uo pipefail
backend="$1"
dir="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
fail=0
start() {  # name: starts a server on a free port; sets server and port once it listens
  "$backend" --port 0 --db "$dir/$1.db" >/dev/null 2>"$dir/$1.log" &
  server=$!
  for _ in $(seq 300); do
    port="$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$dir/$1.log")"
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the server did not start:"; cat "$dir/$1.log"
  exit 1
}
start first
out="$(timeout 60 "$backend" --port "$port" --db "$dir/second.db" 2>&1 </dev/null)"
rc=$?
if [ "$rc" -ne 1 ] || ! grep -qF "cannot listen on 127.0.0.1:$port" <<<"$out"; then
  echo "a second server on port $port: expected exit 1 and the message, got $rc: $out"; fail=1
else
  echo "ok: the port in use is refused"
fi
for signal in TERM INT; do
  [ "$signal" = INT ] && start again
  kill -"$signal" "$server"
  wait "$server"
  rc=$?
  server=""
  if [ "$rc" -ne 0 ]; then echo "SIG$signal: exit code $rc"; fail=1; else echo "ok: SIG$signal stops with 0"; fi
done
exit "$fail"
