#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh test    install what is missing, build with sanitizers, run every test
#   ./build.sh demo    build the programs and start QXRUN on the demo installation
#   ./build.sh install [PREFIX]   build the release and install it (default prefix $HOME/.local)
#   ./build.sh bench   build and run the benchmarks
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
top=$PWD
jobs=$(nproc 2>/dev/null || echo 4)

packages_base="cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev libpng-dev zlib1g-dev
  libsixel-dev console-setup-linux"
packages_fuzz="clang"
packages_bench="libsqlite3-dev liblua5.4-dev libncurses-dev python3 libbenchmark-dev ed"

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {  # build-dir, cmake options...
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  [ -f "$dir/CMakeCache.txt" ] && gen=()
  cmake -S "$top" -B "$dir" "${gen[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# A short, repeatable run of every fuzz target of a file-format reader: clang with libFuzzer,
# the sanitizers on, a fixed seed and a fixed number of inputs.
fuzz_readers() {
  local dir=build/fuzz
  [ -f "$dir/CMakeCache.txt" ] || CC=clang CXX=clang++ cmake -S "$top" -B "$dir" \
    $(command -v ninja >/dev/null 2>&1 && echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
  cmake --build "$dir" -j "$jobs" --target fuzz_targets
  local status=0
  for f in "$dir"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    local corpus
    corpus=$(mktemp -d)
    if "$f" -seed=1 -runs=20000 -max_len=8192 "$corpus" >"$corpus.log" 2>&1; then
      echo "fuzz $(basename "$f"): 20000 inputs, no fault"
    else
      echo "fuzz $(basename "$f"): FAULT"; tail -40 "$corpus.log"; status=1
    fi
    rm -rf "$corpus" "$corpus.log"
  done
  return $status
}

case "${1:-test}" in
  test)
    install_missing $packages_base $packages_fuzz
    configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=ON
    ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600
    fuzz_readers
    ;;
  demo)
    install_missing $packages_base
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF
    cd "$top/build/release/qxdemo"
    HOME="$PWD" exec "$top/build/release/bin/qxrun" "${@:2}"
    ;;
  install)
    prefix=${2:-$HOME/.local}
    [[ $prefix = /* ]] || prefix=$caller/$prefix
    install_missing $packages_base
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF
    cmake --install build/release --prefix "$prefix"
    ;;
  bench)
    install_missing $packages_base $packages_bench
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF -DQX_BENCH=ON
    for b in "$top"/build/bench/bench/bench_*; do [ -x "$b" ] && "$b"; done
    ;;
  *)
    echo "usage: $0 test|demo|install [PREFIX]|bench" >&2; exit 2 ;;
esac
