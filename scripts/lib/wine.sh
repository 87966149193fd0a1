# The project's Wine prefix, and the servers that stand round it: Wine's own, a display and a sound server.
#
# A prefix has one Wine server, so all who use this checkout at one time share the servers. Each user holds a
# shared lock on users.lock and the last to leave stops them; control.lock is held while they start and stop.
# Displays and sockets are chosen afresh, so other checkouts are not disturbed.

bed=$root/build/wine
shell='C:\windows\system32\cmd.exe'
export WINEPREFIX=$bed/prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='

# windowsPath <path>: drive Z: is the machine's root.
windowsPath() {
    local path
    path=$(realpath -m -- "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# Runs a command that may outlive this script: in a session of its own, with none of our locks or streams.
detached() {
    GORVEL_SERVER_OF=$bed setsid "$@" </dev/null >>"$bed/servers.log" 2>&1 {control}>&- {users}>&-
}

startServer() {
    local name=$1
    shift
    detached -f sh -c 'echo $$ >"$0" && exec "$@"' "$bed/$name.pid" "$@"
}

# A recorded id may have passed to another process, so the process must also bear our mark.
isRunning() {
    [[ -s $bed/$1.pid ]] && grep -qszxF "GORVEL_SERVER_OF=$bed" "/proc/$(<"$bed/$1.pid")/environ"
}

hasEnded() { ! isRunning "$1"; }

waitUntil() {
    local deadline=$((SECONDS + 120))
    until "$@"; do
        ((SECONDS < deadline)) || die "gave up waiting for '$*'; see $bed/servers.log"
        sleep 0.02
    done
}

# Wine would map the machine's own serial lines to COM1 and onwards. These names lead to ports/ instead.
registrySettings() {
    local port
    printf '%s\n' REGEDIT4 '[HKEY_LOCAL_MACHINE\Software\Wine\Ports]'
    for port in {1..16}; do printf '"COM%d"="%s"\n' "$port" "$bed/ports/com$port"; done
    printf '%s\n' '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000'
    # With no window manager, taking down Wine's stand-in for a notification area costs every headless run 2 s.
    printf '%s\n' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"ShowSystray"="N"'
    # Wine's Direct3D gives each device a thread that does its drawing. With many devices at once, those threads
    # now and then damage Wine's memory or send the display a request that it refuses, which ends the program;
    # drawing on the caller's thread does neither.
    printf '%s\n' '[HKEY_CURRENT_USER\Software\Wine\Direct3D]' '"csmt"=dword:00000000'
}

# What the prefix was made from: its settings and the Wine that made it. A prefix made before Wine's 32-bit half
# was installed cannot start a 32-bit program, nor even Wine itself once that half is there.
prefixStamp() {
    registrySettings
    dpkg-query -W -f '${binary:Package} ${db:Status-Status} ${Version}\n' wine wine32:i386 wine64 2>&1 | sed 's/^/; /'
}

makePrefix() {
    [[ -f $bed/prefix.stamp ]] && prefixStamp | cmp -s - "$bed/prefix.stamp" && return
    say "Making the Wine prefix in $WINEPREFIX"
    rm -rf "$WINEPREFIX" "$bed/prefix.stamp"
    mkdir -p "$bed/ports" "$bed/home"
    registrySettings >"$bed/settings.reg"
    # With a home of its own, the prefix gets no links to the user's folders.
    local isolated=(env -u DISPLAY -u XDG_CONFIG_HOME "HOME=$bed/home")
    detached "${isolated[@]}" wine wineboot --init &&
        detached "${isolated[@]}" wine regedit /S "$(windowsPath "$bed/settings.reg")" ||
        die "could not make the Wine prefix; see $bed/servers.log"
    # The ports are read when the server next starts.
    stopWine
    prefixStamp >"$bed/prefix.stamp"
}

startDisplay() {
    if hasEnded display; then
        rm -f "$bed/display"
        startServer display sh -c 'exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$0"' \
            "$bed/display"
        waitUntil test -s "$bed/display"
    fi
    export DISPLAY=:$(<"$bed/display")
}

startSound() {
    if hasEnded sound; then
        # The path of a socket must be short, so it cannot lie in the checkout.
        local directory
        directory=$(mktemp -d /tmp/gorvel-sound.XXXXXX)
        ln -sfn "$directory" "$bed/sound"
        # A sink that may rewind runs two seconds ahead, and its monitor misses the start of each sound.
        startServer sound env "HOME=$directory" "XDG_RUNTIME_DIR=$directory" DBUS_SESSION_BUS_ADDRESS=none: \
            pulseaudio -n --exit-idle-time=-1 --use-pid-file=no --disable-shm \
            -L "module-null-sink sink_name=speakers norewinds=1" \
            -L "module-native-protocol-unix socket=$directory/socket auth-anonymous=1"
        waitUntil test -S "$directory/socket"
    fi
    export PULSE_SERVER=unix:$(readlink "$bed/sound")/socket
}

# Boots Wine ahead of the first program, whose output streams Wine's own processes would otherwise keep open.
# Should the server crash, its core is left in its directory, which the next server names in servers.log.
startWineServer() {
    detached sh -c 'ulimit -c unlimited 2>/dev/null; exec wineserver -p' || true
}

startWine() {
    [[ -f $bed/booted ]] && return
    startWineServer
    detached wine "$shell" /c exit || die "Wine does not start; see $bed/servers.log"
    # The machine's own serial lines have now been given the names after COM16.
    find "$WINEPREFIX/dosdevices" -maxdepth 1 -lname '/dev/*' -delete
    touch "$bed/booted"
}

# Wine closes its desktop a second after the last program that uses it, and a program that starts just then loses
# its windows. A shell that waits for ever on its input keeps the desktop open.
startDesktop() {
    isRunning desktop && return
    rm -f "$bed/silence"
    mkfifo "$bed/silence"
    startServer desktop sh -c 'exec wine "$0" /k <>"$1"' "$shell" "$bed/silence"
    detached wine rundll32 user32,GetDesktopWindow
}

# bedProcesses [wine]: the ids of the processes that belong to this bed, but for this shell and those that started
# it: Wine's in our prefix and, unless asked for Wine's alone, what its users' commands started. One who waits to
# become a user is none of these.
bedProcesses() {
    local marks=(-e "WINEPREFIX=$WINEPREFIX" -e "GORVEL_BED_USER=$bed") id ours=" " found=" " entry
    for ((id = BASHPID; id > 1; id = $(awk '/^PPid:/ { print $2 }' "/proc/$id/status" 2>/dev/null || echo 1))); do
        ours+="$id "
    done
    # A program whose first thread has ended while others still wait shows its environment and file only
    # through those others.
    for entry in $(grep -lszxF "${marks[@]}" /proc/[0-9]*/task/[0-9]*/environ); do
        id=${entry#/proc/}
        id=${id%%/*}
        [[ $ours$found == *" $id "* ]] && continue
        if [[ $(readlink "${entry%/environ}/exe") == /usr/lib/wine/* ]] ||
            { [[ ${1:-} != wine ]] && grep -qszxF "GORVEL_BED_USER=$bed" "$entry"; }; then
            found+="$id "
            echo "$id"
        fi
    done
}

# Ends what a server left behind. A process whose server has gone may hang instead of ending, so it gets no
# choice.
endProcesses() {
    local ids
    ids=$(bedProcesses "$@")
    [[ $ids ]] || return 0
    kill -KILL $ids 2>/dev/null || true
}

# The id of the running Wine server of our prefix, if any.
wineServerId() {
    local id
    for id in $(bedProcesses wine); do
        [[ $(readlink "/proc/$id/exe") == */wineserver* ]] && { echo "$id"; return; }
    done
}

# A process that has ended but not been collected is no longer alive.
isAlive() {
    local state
    read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" && [[ $state != [ZX] ]]
}

hasCrashMessage() { (($(grep -c "wineserver crashed" "$bed/servers.log") > $1)); }

# A crashed server leaves its core in its own directory, and while it lies there every Wine program starts with a
# warning on its error stream. So it is kept in the bed instead.
keepServerCore() {
    local name directory
    [[ -d $WINEPREFIX ]] || return 0
    name=$(stat -c '%d %i' "$WINEPREFIX")
    name=$(printf 'server-%x-%x' $name)
    for directory in "${TMPDIR:-/tmp}/.wine-$EUID/$name" "${TMPDIR:-/tmp}"/wine-*/"$name"; do
        if [[ -f $directory/core ]]; then mv -f "$directory/core" "$bed/wineserver-$(date -u +%H%M%S).core"; fi
    done
}

# Wine's server now and then crashes. Its programs may then hang rather than end, and one that starts before a new
# server runs may wait for ever; so as soon as the server is gone, this ends Wine's programs, and starts Wine and
# its desktop afresh. Each crash is a line in crashes.
#
# It also stops the servers when the bed's last user was killed outright and so could not. Holding control.lock
# keeps it from a user who is arriving or leaving.
watchWine() {
    local server messages control users ticks=0
    exec {control}>"$bed/control.lock" {users}>"$bed/users.lock"
    while true; do
        server=$(wineServerId)
        messages=$(grep -c "wineserver crashed" "$bed/servers.log" || true)
        while [[ $server ]] && isAlive "$server" && ! hasCrashMessage "$messages"; do
            if ((++ticks % 5 == 0)) && flock -n "$control"; then
                if flock -n "$users"; then
                    stopServers
                    exit
                fi
                flock -u "$control"
            fi
            sleep 0.2
        done
        printf '%s: Wine'\''s server (%s) has gone; its programs are ended and Wine starts afresh\n' \
            "$(date -u +%T)" "${server:-none}" | tee -a "$bed/crashes"
        [[ $server ]] && kill -KILL "$server" 2>/dev/null
        keepServerCore
        restartWine
    done
}

# Wine's server, and the processes of its own that the first programs start (the services, the desktop), keep
# those programs' output streams open for as long as they run. Had a test's program started them, its test would
# wait for those streams to close until its limit. So after a crash, all of them must be started by the bed.
restartWine() {
    local attempt id
    for attempt in {1..20}; do
        endProcesses wine
        rm -f "$bed/booted" "$bed/desktop.pid"
        startWineServer
        startWine
        startDesktop
        for id in $(bedProcesses wine); do
            if [[ $(readlink "/proc/$id/exe") == */wineserver* ]] ||
                tr '\0' ' ' <"/proc/$id/cmdline" 2>/dev/null | grep -qi '^c:\\windows\\'; then
                grep -qszxF "GORVEL_SERVER_OF=$bed" "/proc/$id/environ" || continue 2
            fi
        done
        return
    done
}

# Started last, once Wine runs.
startWatch() {
    isRunning watch && return
    : >"$bed/crashes"
    startServer watch bash -c 'source "$0/scripts/lib/common.sh" && source "$0/scripts/lib/wine.sh" && watchWine' \
        "$root"
}

stopWine() {
    rm -f "$bed/booted"
    [[ -d $WINEPREFIX ]] || return 0
    # Given a signal, -k does not stay to poll, which is slower than waiting.
    wineserver -k2 || return 0
    timeout 30 wineserver -w || wineserver -k9 || true
}

stopServers() {
    local name
    # The watch goes first, so that the server's end is not taken for a crash.
    if isRunning watch && [[ $(<"$bed/watch.pid") != "$BASHPID" ]]; then
        kill "$(<"$bed/watch.pid")"
        waitUntil hasEnded watch
    fi
    stopWine
    for name in display sound; do
        if isRunning $name; then kill "$(<"$bed/$name.pid")"; fi
    done
    for name in display sound; do waitUntil hasEnded $name; done
    # Whatever is left is a program of a dead server, or one whose test was killed.
    endProcesses
    if [[ -L $bed/sound ]]; then rm -rf "$(readlink "$bed/sound")" "$bed/sound"; fi
    rm -f "$bed"/*.pid
}

leaveServers() {
    trap '' HUP INT TERM
    kill $(jobs -p) 2>/dev/null || true
    flock "$control"
    flock -u "$users"
    flock -n "$users" || return 0
    if [[ ${leavesAtOnce:-} ]]; then
        # Wine's server takes half a second to end. This job keeps the locks until it has.
        stopServers </dev/null >>"$bed/servers.log" 2>&1 &
    else
        stopServers
        flock -u "$users"
    fi
}

# withServers "<start function>..." <command>...: runs the command as a user of these servers.
withServers() {
    local starts=$1 start
    shift
    mkdir -p "$bed"
    exec {control}>"$bed/control.lock" {users}>"$bed/users.lock"
    flock "$control"
    # With no other user, whatever still runs was left by one who was killed.
    if flock -n "$users"; then
        if [[ -f $bed/booted ]]; then stopServers; fi
        rm -f "$bed"/wineserver-*.core
        keepServerCore
        : >"$bed/servers.log"
    fi
    flock -s "$users"
    trap leaveServers EXIT
    trap 'exit 130' HUP INT TERM
    makePrefix
    for start in $starts; do $start; done
    flock -u "$control"
    # The shell heeds a signal at once only while it waits for a job in the background.
    env --default-signal=INT,QUIT "GORVEL_BED_USER=$bed" "$@" <&0 {control}>&- {users}>&- &
    wait $!
}

# runUnderWine <program> [argument...]: on a private display, when there is no other.
runUnderWine() {
    local servers="startWine startWatch"
    [[ ${DISPLAY:-} ]] || servers="startDisplay $servers"
    withServers "$servers" wine "$@"
}
