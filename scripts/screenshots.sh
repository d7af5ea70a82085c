#!/usr/bin/env bash
# Screenshots of Quillform under a virtual display, as a user would see it:
#   scripts/screenshots.sh [OUTDIR]     (default: screenshots/)
# Takes: the main window with the sample offer loaded (.docx) and with the
# sample letter loaded (.rtf). Installs Xvfb and ImageMagick when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"

qf_install_packages "${QF_BUILD_PACKAGES[@]}" \
    "xvfb:a virtual display" "xauth:a virtual display" "imagemagick:saves the screen as PNG"
qf_build build/release Release -DQF_BUILD_TESTS=OFF

app=$(mktemp -d)
trap 'kill ${xpid:-} ${pid:-} 2>/dev/null; rm -rf "$app"' EXIT
cp build/release/src/ui/quillform "$app/"
cp -r build/release/stage/. "$app/"

shot() { # shot NAME TEMPLATE
    local display=:$((90 + RANDOM % 400))
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
    sleep 1
    (cd "$app" && DISPLAY=$display XDG_CONFIG_HOME="$app/config" ./quillform "$2" >/dev/null 2>&1) & pid=$!
    sleep 5
    DISPLAY=$display import -window root "$out/$1.png"
    kill $pid $xpid 2>/dev/null || true
    wait $pid $xpid 2>/dev/null || true
    qf_say "saved $out/$1.png"
}
shot offer-docx templates/Offer.docx
shot letter-rtf templates/Letter.rtf
