#!/usr/bin/env bash
# Builds Quillform in Release and makes its Debian package with CPack.
#   ./scripts/package.sh     the .deb lands in build/release/package/
# Install it with: sudo apt install ./build/release/package/quillform_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

qf_install_packages "${QF_BUILD_PACKAGES[@]}" "${QF_PACKAGE_PACKAGES[@]}"
qf_build build/release Release -DQF_BUILD_TESTS=OFF
qf_say "making the Debian package"
rm -f build/release/package/*.deb
(cd build/release && cpack >/dev/null)
for deb in build/release/package/*.deb; do
    qf_say "made $deb"
done
