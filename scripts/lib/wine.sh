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

makePrefix() {
    [[ -f $bed/settings.reg ]] && registrySettings | cmp -s - "$bed/settings.reg" && return
    say "Making the Wine prefix in $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$bed/ports" "$bed/home"
    registrySettings >"$bed/pending.reg"
    # With a home of its own, the prefix gets no links to the user's folders.
    local isolated=(env -u DISPLAY -u XDG_CONFIG_HOME "HOME=$bed/home")
    detached "${isolated[@]}" wine wineboot --init &&
        detached "${isolated[@]}" wine regedit /S "$(windowsPath "$bed/pending.reg")" ||
        die "could not make the Wine prefix; see $bed/servers.log"
    # The ports are read when the server next starts.
    stopWine
    mv "$bed/pending.reg" "$bed/settings.reg"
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
startWine() {
    [[ -f $bed/booted ]] && return
    detached wineserver -p || true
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

stopWine() {
    rm -f "$bed/booted"
    [[ -d $WINEPREFIX ]] || return 0
    # Given a signal, -k does not stay to poll, which is slower than waiting.
    wineserver -k2 || return 0
    timeout 30 wineserver -w || wineserver -k9 || true
}

stopServers() {
    local name
    stopWine
    for name in display sound; do
        if isRunning $name; then kill "$(<"$bed/$name.pid")"; fi
    done
    for name in display sound; do waitUntil hasEnded $name; done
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
        : >"$bed/servers.log"
    fi
    flock -s "$users"
    trap leaveServers EXIT
    trap 'exit 130' HUP INT TERM
    makePrefix
    for start in $starts; do $start; done
    flock -u "$control"
    # The shell heeds a signal at once only while it waits for a job in the background.
    env --default-signal=INT,QUIT "$@" <&0 {control}>&- {users}>&- &
    wait $!
}

# runUnderWine <program> [argument...]: on a private display, when there is no other.
runUnderWine() {
    local servers=startWine
    [[ ${DISPLAY:-} ]] || servers="startDisplay $servers"
    withServers "$servers" wine "$@"
}
