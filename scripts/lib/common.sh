# What all scripts need: the project's root, its packages and its builds.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
jobs=${GORVEL_JOBS:-$(nproc)}

say() { printf '%s\n' "$*" >&2; }

die() {
    say "$(basename "$0"): $*"
    exit 1
}

# missingArchitectures <package>...: the foreign architectures that these names ask for and dpkg does not know yet.
missingArchitectures() {
    comm -23 <(printf '%s\n' "$@" | sed -n 's/^[^:]*://p' | sort -u) <(dpkg --print-foreign-architectures | sort -u)
}

# missingPackages <package>...: those not installed. A name with no architecture means the machine's own.
missingPackages() {
    local native
    native=$(dpkg --print-architecture)
    comm -23 <(printf '%s\n' "$@" | sort -u) <(
        dpkg-query -W -f '${db:Status-Status} ${binary:Package}\n' "$@" 2>/dev/null |
            sed -n "s/^installed //; T; s/:$native\$//; p" | sort -u)
}

# installPackages <group>...: installs what is missing from these groups of packages.txt.
installPackages() {
    local wanted missing architecture asRoot=()
    wanted=$(awk -v groups=" $* " '
        /^\[/ { inside = index(groups, " " substr($0, 2, length($0) - 2) " "); next }
        inside && /^[^#]/' "$root/scripts/packages.txt" | sort -u)
    missing=$(missingPackages $wanted)
    [[ $missing ]] || return 0

    say "Installing:" $missing
    ((EUID == 0)) || asRoot=(sudo)
    for architecture in $(missingArchitectures $missing); do
        say "Adding the $architecture architecture to dpkg"
        "${asRoot[@]}" dpkg --add-architecture "$architecture"
    done
    local apt=("${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=300)
    "${apt[@]}" update >&2 || say "Some package sources could not be read."
    "${apt[@]}" install -y --no-install-recommends $missing </dev/null >/dev/null
}

# packageGroupsOf <preset>...: the groups that building these presets takes.
packageGroupsOf() {
    local preset
    for preset; do
        case $preset in
        win32 | win64 | linux32) echo build "$preset" ;;
        sanitize | native) echo build "$preset" oracles ;;
        *) die "no preset is named $preset" ;;
        esac
    done
}

# buildPreset <preset> [target...]
buildPreset() {
    local preset=$1 directory=$root/build/$1
    shift
    # A build made before the presets last changed takes their settings afresh.
    [[ $directory/build.ninja -nt $root/CMakePresets.json ]] ||
        cmake -S "$root" --preset "$preset" --log-level=NOTICE || return
    ninja -C "$directory" -j "$jobs" "$@"
}

# buildQuietly <preset> [target...]: keeps the build's output in build/<preset>.log, and shows it only when the
# build fails.
buildQuietly() {
    local log=$root/build/$1.log
    mkdir -p "$root/build"
    buildPreset "$@" >"$log" 2>&1 </dev/null && return
    reportFailedBuild "$1" "$log"
}

# buildShowingProgress <preset> [target...]: the same, but on a terminal it also shows the step that the build has
# reached, on one line.
buildShowingProgress() {
    if [[ ! -t 2 ]]; then
        buildQuietly "$@"
        return
    fi
    local log=$root/build/$1.log
    mkdir -p "$root/build"
    buildPreset "$@" </dev/null 2>&1 | tee "$log" | showProgress && return
    reportFailedBuild "$1" "$log"
}

# showProgress: each "[done/all] step" line of a build over the one before, cut to the terminal's width.
showProgress() {
    local line size width=80
    if size=$(stty size <&2 2>/dev/null) && ((${size#* } > 0)); then width=${size#* }; fi
    while IFS= read -r line; do
        if [[ $line =~ ^\[[0-9]+/[0-9]+\] ]]; then printf '\r\e[K%s' "${line:0:width-1}" >&2; fi
    done
    printf '\r\e[K' >&2
}

reportFailedBuild() {
    grep -v '^\[[0-9]*/[0-9]*\]' "$2" >&2
    say "The $1 build failed."
    return 1
}
