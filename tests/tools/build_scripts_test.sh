#!/usr/bin/env bash
# tools/bench and tools/run --developer build as tools/test does: with the compiler cache's settings
# (so one build's objects serve the others) and at most BINGO_JOBS jobs, and pass their arguments on.
# The scripts run from a copy of tools/ with a fake cmake on the PATH, whose builds make fake programs.
set -uo pipefail
tools="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
cp -r "$tools" "$root/tools"
fake="$root/fake"
mkdir -p "$fake"
cat >"$fake/dpkg-query" <<'X'
#!/bin/sh
echo "install ok installed"
X
cat >"$fake/cmake" <<'X'
#!/bin/bash
echo "cmake $* | CCACHE_BASEDIR=${CCACHE_BASEDIR:-} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-}" >>"$FAKE_LOG"
if [ "$1" = "--build" ]; then
  mkdir -p "$2/bench" "$2/app"
  for program in bench/bingo_bench app/bingo; do
    printf '#!/bin/sh\necho "ran %s $*" >>"$FAKE_LOG"\n' "$program" >"$2/$program"
    chmod +x "$2/$program"
  done
fi
X
chmod +x "$fake"/*
export FAKE_LOG="$root/log" PATH="$fake:$PATH"
fail=0
expect() {  # name text
  if grep -qF -- "$2" "$FAKE_LOG"; then echo "ok: $1"; else echo "$1: '$2' is missing:"; cat "$FAKE_LOG"; fail=1; fi
}

: >"$FAKE_LOG"
BINGO_JOBS=2 "$root/tools/bench" --benchmark_filter=Round >/dev/null 2>&1 || { echo "tools/bench failed"; fail=1; }
expect "bench: the cache settings" "-DBINGO_TESTS=OFF | CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1"
expect "bench: the jobs" "cmake --build $root/build/bench -j 2 --target bingo_bench"
expect "bench: the arguments" "ran bench/bingo_bench --benchmark_filter=Round"

: >"$FAKE_LOG"
BINGO_JOBS=3 "$root/tools/run" --developer --offline --headless --frames 5 >/dev/null 2>&1 ||
  { echo "tools/run --developer failed"; fail=1; }
expect "developer build: the setting" "-B $root/build/dev -G Ninja -DCMAKE_BUILD_TYPE=Release -DBINGO_DEVELOPER_TOOLS=ON | CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1"
expect "developer build: the jobs" "cmake --build $root/build/dev -j 3"
expect "developer build: the game" "ran app/bingo --headless --frames 5"
exit "$fail"
