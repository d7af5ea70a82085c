#!/bin/sh
# Fuzzes one reader with libFuzzer for SECONDS seconds (default 60):
#   rtf    the RTF reader, edits and writer (seeds: tests/data/rtf-*)
#   docx   the .docx main part, a build's edits and the save (seeds: fuzz/docx-seeds)
# Installs clang and the sanitizer runtimes when missing; builds in
# build/fuzz. Crashes land in build/fuzz/artifacts.
set -eu
target=${1:-}
seconds=${2:-60}
case $target in
    rtf|docx) ;;
    *) echo "usage: $0 rtf|docx [SECONDS]" >&2; exit 2 ;;
esac
case $seconds in
    ''|*[!0-9]*) echo "usage: $0 rtf|docx [SECONDS]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

links_fuzzer() {
    probe=$(mktemp -d)
    printf '#include <stddef.h>\n#include <stdint.h>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n' >"$probe/p.cpp"
    if clang++ -fsanitize=fuzzer,address "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
        rm -rf "$probe"; return 0
    fi
    rm -rf "$probe"; return 1
}

if ! command -v clang++ >/dev/null 2>&1; then
    sudo_if_needed apt-get update
    sudo_if_needed apt-get install -y clang
fi
if ! links_fuzzer; then
    version=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    sudo_if_needed apt-get install -y "libclang-rt-$version-dev" || sudo_if_needed apt-get install -y llvm
    links_fuzzer || { echo "clang cannot link libFuzzer programs" >&2; exit 1; }
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQF_FUZZ=ON -DQF_SANITIZE=ON -DQF_BUILD_TESTS=OFF -DQF_BUILD_BENCH=OFF >/dev/null
ninja -C build/fuzz "${target}_fuzz"

# The working corpus grows in the build folder; the repository's seeds stay as they are.
corpus=build/fuzz/corpus-$target
mkdir -p "$corpus" build/fuzz/artifacts
if [ "$target" = rtf ]; then
    cp tests/data/rtf-*.rtf "$corpus/"
else
    cp fuzz/docx-seeds/*.xml "$corpus/"
fi
# Sanitizer reports stop the run; leaks in Qt's global statics are not ours.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -dict="fuzz/$target.dict" -artifact_prefix="build/fuzz/artifacts/$target-" \
    "$corpus"
