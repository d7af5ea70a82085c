#!/usr/bin/env bash
# Builds the .deb from this build tree, checks its metadata and file list, runs
# the validators on what it installs, and starts the installed programs from a
# scratch root.
#   packagetest.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1 source=$2 version=$3

scratch=$(mktemp -d)
gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...: runs the command, fails when it fails
    local what=$1
    shift
    "$@" || fail "$what"
}
section() { printf '\n== %s\n' "$*"; }

section "building the package"
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb")"

section "control data (dpkg-deb -I)"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillform ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)' is not the project's $version"
depends=$(field Depends)
# Computed from the programs' libraries, not written by hand.
for library in libc6 libqt6core6 libqt6widgets6 libzip4 libsqlite3-0 libpugixml1v5; do
    [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] \
        || fail "Depends lacks $library: $depends"
done
[[ $depends != *libreoffice* ]] || fail "LibreOffice must be recommended, not required: $depends"
[[ $(field Recommends) == *libreoffice-writer* ]] || fail "Recommends lacks libreoffice-writer"

section "file list (dpkg-deb -c)"
dpkg-deb -c "$deb"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$scratch/files"
required=(
    /usr/bin/quillform
    /usr/bin/quillform-cli
    /usr/share/quillform/help/index.html
    /usr/share/quillform/qlform_db.db
    /usr/share/applications/io.github.quillform.Quillform.desktop
    /usr/share/metainfo/io.github.quillform.Quillform.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/quillform.svg
    /usr/share/man/man1/quillform.1.gz
    /usr/share/man/man1/quillform-cli.1.gz
    /usr/share/bash-completion/completions/quillform-cli
    /usr/share/doc/quillform/copyright
    /usr/share/doc/quillform/changelog.gz
)
for template in "$source"/data/templates/*; do
    required+=("/usr/share/quillform/templates/$(basename "$template")")
done
for file in "${required[@]}"; do
    grep -qxF "$file" "$scratch/files" || fail "the package lacks $file"
done
outside=$(grep -v '^/usr\(/\|$\)' "$scratch/files"; grep '^/usr/local' "$scratch/files")
[ -z "$outside" ] || fail "files outside /usr: $outside"

section "installing into a scratch root (dpkg -x)"
root=$scratch/root
check "dpkg -x" dpkg -x "$deb" "$root"
find "$root" -type f | sort >"$scratch/installed-before"

section "desktop-file-validate"
if desktop-file-validate "$root/usr/share/applications/io.github.quillform.Quillform.desktop"; then
    echo "no problems"
else
    fail "desktop-file-validate"
fi

section "appstreamcli validate --no-net"
check "appstreamcli validate" appstreamcli validate --no-net \
    "$root/usr/share/metainfo/io.github.quillform.Quillform.metainfo.xml"
# The tree as a software centre sees it: the metainfo's launchable must name
# the installed desktop entry.
check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$root"

section "lintian"
if command -v lintian >/dev/null; then
    lintian --display-info --fail-on error "$deb" >"$scratch/lintian.log" 2>&1
    status=$?
    grep -v 'running with root privileges' "$scratch/lintian.log"
    if [ $status -eq 0 ]; then
        echo "no errors (lintian $(lintian --version | awk '{print $2}'))"
    else
        fail "lintian reports errors"
    fi
else
    echo "lintian is not installed: skipped"
fi

section "installing and removing with dpkg --root"
# A package manager's own cycle in a scratch root with an empty dpkg
# database (the libraries are not there, hence --force-depends).
admin=$scratch/dpkgroot
mkdir -p "$admin/var/lib/dpkg/updates" "$admin/var/lib/dpkg/info" && : >"$admin/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$admin" --force-depends --force-script-chrootless --log=/dev/null "$@"; }
if dpkg_root -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    [ -x "$admin/usr/bin/quillform-cli" ] || fail "dpkg -i did not install quillform-cli"
    dpkg_root -r quillform >>"$scratch/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$scratch/dpkg.log")"
    left=$(find "$admin" -mindepth 1 -not -path "$admin/var*" -type f)
    [ -z "$left" ] || fail "dpkg -r left files behind: $left"
    echo "installed and removed: nothing left behind"
else
    fail "dpkg -i failed: $(cat "$scratch/dpkg.log")"
fi

section "release notes name this version"
release=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/io.github.quillform.Quillform.metainfo.xml" \
    | head -n1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's newest release is '$release', not $version"
changelog=$(zcat "$root/usr/share/doc/quillform/changelog.gz" | head -n1)
[[ $changelog == "quillform ($version) "* ]] || fail "the changelog starts with '$changelog', not version $version"
echo "metainfo: $release; changelog: $changelog"

section "manual pages"
for page in quillform quillform-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done
# Every command and option that quillform-cli --help names is in its manual
# page and its completion.
cli=$root/usr/bin/quillform-cli
manual=$(zcat "$root/usr/share/man/man1/quillform-cli.1.gz" | sed 's/\\-/-/g')
completion=$root/usr/share/bash-completion/completions/quillform-cli
help=$("$cli" --help)
commands=$(printf '%s\n' "$help" | sed -n 's/^  \([a-z]\+\) TEMPLATE.*/\1/p')
options=$(printf '%s\n' "$help" | grep -oE -- '(^|[][ |])--?[a-z][-a-z]*' | sed 's/^[][ |]//' | sort -u)
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or options read from --help"
for word in $commands $options; do
    pattern="(^|[^-a-z])$word([^-a-z]|\$)"
    grep -qE -- "$pattern" <<<"$manual" || fail "the manual page of quillform-cli lacks $word"
    grep -qE -- "$pattern" "$completion" || fail "the completion of quillform-cli lacks $word"
done
echo "commands: $(echo $commands); options: $(echo $options)"

section "bash completion"
completions=$(cd "$root/usr/share/quillform/templates" && bash -c '
    . "$1"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _quillform_cli; echo "${COMPREPLY[*]}"; }
    complete_words quillform-cli b
    complete_words quillform-cli build --no
    complete_words quillform-cli batch Offer.docx --format ""
    complete_words quillform-cli scan Off' _ "$completion" 2>&1)
expected=$'build batch\n--no-merge\ndocx rtf pdf odt\nOffer.docx Offer.rtf'
[ "$completions" = "$expected" ] || fail "completions: got"$'\n'"$completions"$'\n'"expected"$'\n'"$expected"

section "the installed command-line tool"
out=$("$cli" --version) && [[ $out == "Quillform $version"* ]] || fail "quillform-cli --version: $out"
echo "$out"
out=$("$cli" scan --csv-header "$root/usr/share/quillform/templates/Letter.docx") \
    && [[ $out == *FirstName* ]] || fail "scan of the installed sample: $out"
check "build from the installed sample" "$cli" build "$root/usr/share/quillform/templates/Letter.docx" \
    -o "$scratch/letter.docx" --set FirstName=Ann --set Company="Lee & Sons"
[ -s "$scratch/letter.docx" ] || fail "the built letter is missing"
"$cli" frobnicate >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown command does not exit with status 2"

section "the installed program's first start"
# A user of the package: their own copies under the XDG data folder, nothing
# written under /usr or into the current folder.
home=$scratch/home
mkdir -p "$home" "$scratch/cwd"
(cd "$scratch/cwd" && exec env -u XDG_DATA_HOME HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
    "$root/usr/bin/quillform" >"$scratch/gui.log" 2>&1) &
gui_pid=$!
user=$home/.local/share/quillform
for _ in $(seq 1 100); do
    [ -f "$user/qlform_db.db" ] && [ -f "$user/templates/Offer.docx" ] \
        && grep -qs "$user/qlform_db.db" "$home/.config/qlform/settings.json" && break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.2
done
sleep 0.5
kill "$gui_pid" 2>/dev/null
wait "$gui_pid" 2>/dev/null
gui_pid=
cat "$scratch/gui.log"
cmp -s "$user/qlform_db.db" "$root/usr/share/quillform/qlform_db.db" || fail "no copy of the database in $user"
for template in "$root"/usr/share/quillform/templates/*; do
    cmp -s "$template" "$user/templates/$(basename "$template")" || fail "no copy of $(basename "$template") in $user/templates"
done
grep -qs "$user/qlform_db.db" "$home/.config/qlform/settings.json" \
    || fail "the settings do not point at the user's database"
find "$root" -type f | sort | cmp -s - "$scratch/installed-before" || fail "the program wrote under the installed /usr"
[ -z "$(ls -A "$scratch/cwd")" ] || fail "the program wrote into the current folder: $(ls -A "$scratch/cwd")"
find "$user" | sed "s|^$scratch/||" | sort

section "result"
if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
