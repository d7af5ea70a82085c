#!/usr/bin/env bash
# Screenshots of Quillform under a virtual display, as a user would see it:
#   scripts/screenshots.sh [OUTDIR]     (default: screenshots/)
# Takes: the main window with the sample offer loaded (.docx) and with the
# sample letter loaded (.rtf); then a user's tour driven by xdotool: the
# first start, a new profile in the profile editor (each of its pages), the
# About box, the sample letter auto-filled from that profile, the batch and
# options dialogs, the help window, the question before a build with empty
# tags, and the built letter as the desktop's office application shows it
# (with the saved path in the status bar). Installs Xvfb,
# ImageMagick and xdotool when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"

qf_install_packages "${QF_BUILD_PACKAGES[@]}" \
    "xvfb:a virtual display" "xauth:a virtual display" "imagemagick:saves the screen as PNG" \
    "xdotool:plays the user's keys and clicks"
qf_build build/release Release -DQF_BUILD_TESTS=OFF

app=$(mktemp -d)
trap 'stop_office; kill ${xpid:-} ${pid:-} 2>/dev/null || true; rm -rf "$app"' EXIT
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

# The office application the build hands the letter to runs outside our
# process tree: stop what runs with the tour's own home folder.
stop_office() {
    for p in $(pgrep -f soffice 2>/dev/null); do
        if tr '\0' '\n' < /proc/$p/environ 2>/dev/null | grep -qx "HOME=$app/home"; then
            kill "$p" 2>/dev/null || true
        fi
    done
}

# The tour: the window is not managed (no window manager), so it keeps its
# first size and place, and the clicks below land on the same widgets.
tour() {
    local display=:$((90 + RANDOM % 400))
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
    sleep 1
    export DISPLAY=$display
    mkdir -p "$app/home"
    (cd "$app" && HOME="$app/home" XDG_CONFIG_HOME="$app/home/config" ./quillform >/dev/null 2>&1) & pid=$!
    sleep 4
    snap() { sleep "${2:-1}"; import -window root "$out/$1.png"; qf_say "saved $out/$1.png"; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
    click 120 300                                 # the tree, for the keyboard focus
    snap tour-1-start
    xdotool key alt+o p                           # Tools > Edit profiles
    sleep 1.5
    click 214 53                                  # New profile
    xdotool type --delay 30 "Work"; xdotool key Return
    snap tour-2-profiles
    xdotool key ctrl+Tab; sleep 0.8               # Auto-Fill Information
    for field in "330 73 Jane" "588 73 Doe" "588 121 ACME Ltd" "330 217 Aberdeen" \
                 "588 349 +44 1224 000000" "330 445 jane.doe@acme.example"; do
        read -r x y value <<<"$field"
        click "$x" "$y"; xdotool type --delay 20 "$value"
    done
    snap tour-3-information
    xdotool key ctrl+Tab; snap tour-4-fields      # switching pages stores the values
    xdotool key ctrl+Tab; snap tour-5-custom
    xdotool key Escape; sleep 0.8
    click 120 300
    xdotool key alt+h a                           # Help > About
    snap tour-6-about 1.5
    xdotool key Escape; sleep 0.5
    xdotool mousemove 97 139 click --repeat 2 1   # Letter.docx in the tree
    sleep 4
    click 581 45                                  # Auto Fill
    snap tour-7-autofilled
    xdotool key alt+o t                           # Tools > Build from table...
    snap tour-8-batch 1.5
    xdotool key Escape; sleep 0.5
    click 254 338                                 # the preview's caption, for the keyboard focus
    xdotool key alt+o o                           # Tools > Options
    snap tour-9-options 1.5
    xdotool key Escape; sleep 0.5
    click 254 338
    xdotool key F1                                # the help window
    snap tour-10-help 1.5
    xdotool key Escape; sleep 0.5
    click 254 338
    xdotool key F9                                # Build: the tags left empty are asked about first
    snap tour-11-empty-tags 1.5
    xdotool key Return                            # Yes: the letter goes to the office application
    snap tour-12-built 12
    stop_office
    kill $pid $xpid 2>/dev/null || true
    wait $pid $xpid 2>/dev/null || true
}
tour
