#!/usr/bin/env bash
# Installs what is missing, builds in Release, installs Quillform into its
# application folder and starts it from there.
#   QF_PREFIX   application folder (default ~/.local/opt/quillform)
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

qf_install_packages "${QF_BUILD_PACKAGES[@]}" \
    "libreoffice-writer:the office application that opens the documents Quillform builds" \
    "xdg-utils:hands built documents to the desktop's applications"
qf_build build/release Release -DQF_BUILD_TESTS=OFF

prefix=${QF_PREFIX:-$HOME/.local/opt/quillform}
qf_say "installing into $prefix"
# The application folder only; the system-wide layout is the package's.
cmake --install build/release --prefix "$prefix" --component app >/dev/null
stage=build/release/stage
# The user's database and templates are theirs once installed: never overwrite them.
if [ -f "$stage/qlform_db.db" ] && [ ! -e "$prefix/qlform_db.db" ]; then
    cp "$stage/qlform_db.db" "$prefix/qlform_db.db"
fi
if [ -d "$stage/templates" ] && [ ! -e "$prefix/templates" ]; then
    cp -r "$stage/templates" "$prefix/templates"
fi

# The desktop's menu entry. It names no document types, so documents handed
# to the desktop go to the office application, never back to Quillform.
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
icons=${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps
mkdir -p "$apps" "$icons"
sed "s|@PREFIX@|$prefix|g" data/quillform.desktop.in > "$apps/quillform.desktop"
cp data/quillform.svg "$icons/quillform.svg"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
Quillform is installed in $prefix, but there is no graphical display to show it on
(DISPLAY and WAYLAND_DISPLAY are not set). On a machine without a display, start it
on a virtual one:
    xvfb-run -a ./run.sh
(xvfb-run comes with Debian's xvfb package: sudo apt-get install xvfb)
MSG
    exit 1
fi

qf_say "starting Quillform"
cd "$prefix"
exec ./quillform "$@"
