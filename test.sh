#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   ./test.sh              normal build in build/test
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build/sanitize
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

sanitize=0
for arg in "$@"; do
    case $arg in
        --sanitize) sanitize=1 ;;
        *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
    esac
done

QF_TEST_PACKAGES=(
    "${QF_BUILD_PACKAGES[@]}"
    "libreoffice-writer-nogui|libreoffice-writer:checks that built documents open in LibreOffice"
    "poppler-utils:renders PDF output to compare it with LibreOffice's own (pdftoppm)"
    "${QF_PACKAGE_PACKAGES[@]}"
    "desktop-file-utils:validates the package's desktop entry"
    "appstream:validates the package's AppStream metadata"
    "lintian:checks the package against Debian's rules"
    "man-db:checks that the manual pages format without warnings"
)
qf_install_packages "${QF_TEST_PACKAGES[@]}"

if [ $sanitize -eq 1 ]; then
    dir=build/sanitize
    qf_build "$dir" Debug -DQF_SANITIZE=ON
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
else
    dir=build/test
    qf_build "$dir" RelWithDebInfo
fi

qf_say "running the tests"
cd "$dir"
ctest --output-on-failure --timeout 1200
