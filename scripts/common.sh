# Shared by run.sh, test.sh and the other scripts: package installation and
# the CMake build. Sourced, not run.

# Debian packages the build needs, with the reason printed when installing.
QF_BUILD_PACKAGES=(
    "cmake:build system"
    "ninja-build:build tool"
    "g++:C++20 compiler"
    "pkg-config:finds libzip"
    "qt6-base-dev:Qt 6 widgets and core"
    "qt6-base-dev-tools:Qt 6 moc"
    "libzip-dev:reads and writes .docx packages"
    "libpugixml-dev:parses the XML of .docx packages"
    "libsqlite3-dev:the profile database"
    "libicu-dev:locale-aware comparison and case conversion"
    "sqlite3:builds the shipped profile database"
)

# What CPack needs to make the .deb and compute its dependencies.
QF_PACKAGE_PACKAGES=(
    "dpkg-dev:computes the package's dependencies (dpkg-shlibdeps)"
    "file:tells CPack which installed files are programs"
)

qf_say() { printf '==> %s\n' "$*"; }

qf_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# qf_install_packages "name:reason" ...: installs the packages that are missing.
# "a|b:reason" is satisfied by either package and installs a when neither is there.
qf_install_packages() {
    local missing=() entry name reason alternative found
    for entry in "$@"; do
        name=${entry%%:*}
        found=0
        for alternative in ${name//|/ }; do
            qf_installed "$alternative" && found=1
        done
        [ $found -eq 1 ] || missing+=("${name%%|*}")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    for entry in "$@"; do
        name=${entry%%:*}
        name=${name%%|*}
        reason=${entry#*:}
        for m in "${missing[@]}"; do
            [ "$m" = "$name" ] && qf_say "installing $name ($reason)"
        done
    done
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    if [ -z "${QF_APT_UPDATED:-}" ]; then
        "${sudo[@]}" apt-get update -qq
        QF_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# qf_build DIR BUILD_TYPE [cmake options...]: configures once, then builds what changed.
qf_build() {
    local dir=$1 type=$2
    shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        qf_say "configuring $dir ($type)"
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    fi
    qf_say "building in $dir"
    cmake --build "$dir" -- -j"$(nproc)"
}
