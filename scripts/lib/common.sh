# What all scripts need: the project's root, its packages and its builds.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
jobs=${GORVEL_JOBS:-$(nproc)}

say() { printf '%s\n' "$*" >&2; }

die() {
    say "$(basename "$0"): $*"
    exit 1
}

# installPackages <group>...: installs what is missing from these groups of packages.txt.
installPackages() {
    local wanted missing asRoot=()
    wanted=$(awk -v groups=" $* " '
        /^\[/ { inside = index(groups, " " substr($0, 2, length($0) - 2) " "); next }
        inside && /^[^#]/' "$root/scripts/packages.txt" | sort -u)
    missing=$(comm -23 <(echo "$wanted") <(
        dpkg-query -W -f '${db:Status-Status} ${Package}\n' $wanted 2>/dev/null | sed -n 's/^installed //p' | sort -u))
    [[ $missing ]] || return 0

    say "Installing:" $missing
    ((EUID == 0)) || asRoot=(sudo)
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
    [[ -f $directory/build.ninja ]] || cmake -S "$root" --preset "$preset" --log-level=NOTICE || return
    ninja -C "$directory" -j "$jobs" "$@"
}

# buildQuietly <preset> [target...]: shows the build's output only when it fails.
buildQuietly() {
    local log=$root/build/$1.log
    mkdir -p "$root/build"
    buildPreset "$@" >"$log" 2>&1 </dev/null && return
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" >&2
    say "The $1 build failed."
    return 1
}
