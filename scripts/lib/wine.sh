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

# bootWine: answers failure, rather than ending the shell, when Wine does not start. A Wine that hangs is given up,
# and so is one whose server ends meanwhile.
bootWine() {
    [[ -f $bed/booted ]] && return
    startWineServer
    whileServerRuns detached timeout 120 wine "$shell" /c exit || return 1
    # The machine's own serial lines have now been given the names after COM16.
    find "$WINEPREFIX/dosdevices" -maxdepth 1 -lname '/dev/*' -delete
    touch "$bed/booted"
}

startWine() {
    bootWine || die "Wine does not start; see $bed/servers.log"
}

# Wine closes its desktop a second after the last program that uses it, and a program that starts just then loses
# its windows. A shell that waits for ever on its input keeps the desktop open.
startDesktop() {
    isRunning desktop && return
    rm -f "$bed/silence"
    mkfifo "$bed/silence"
    startServer desktop sh -c 'exec wine "$0" /k <>"$1"' "$shell" "$bed/silence"
    whileServerRuns detached timeout 120 wine rundll32 user32,GetDesktopWindow
}

# processField <id> <number>: a field of its stat, counted from the one after its name: 0 is the state, 2 the
# process group. The name may hold spaces and brackets of its own.
processField() {
    local stat fields
    { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 1
    read -ra fields <<<"${stat##*) }"
    echo "${fields[$2]}"
}

# A process that has ended but not been collected is no longer alive.
isAlive() {
    local state
    state=$(processField "$1" 0) && [[ $state != [ZX] ]]
}

# isWineOfOurs <environ file>: a process of Wine's in our prefix. One whose first thread has ended while others
# still wait shows its environment and file only through those others.
isWineOfOurs() {
    [[ $(readlink "${1%/environ}/exe" 2>/dev/null) == /usr/lib/wine/* ]] &&
        grep -qszxF "WINEPREFIX=$WINEPREFIX" "$1"
}

# isUsersOwn <id> <environ file>: started by a command of the bed's users, and still in the process group that the
# command ran in. A daemon or a job of an interactive shell has a group of its own, and is not the bed's.
isUsersOwn() {
    local group
    group=$(processField "$1" 2) && grep -qszxF "GORVEL_BED_USER=$bed" "$2" &&
        grep -qszxF "GORVEL_BED_GROUP=$group" "$2"
}

# bedProcesses [wine]: the ids of the processes that belong to this bed, but for this shell and those that started
# it: Wine's in our prefix and, unless asked for Wine's alone, those that its users' commands left in their groups.
# One who waits to become a user is none of these.
bedProcesses() {
    local marks=(-e "WINEPREFIX=$WINEPREFIX" -e "GORVEL_BED_USER=$bed") id ours=" " found=" " entry
    for ((id = BASHPID; id > 1; id = $(awk '/^PPid:/ { print $2 }' "/proc/$id/status" 2>/dev/null || echo 1))); do
        ours+="$id "
    done
    for entry in $(grep -lszxF "${marks[@]}" /proc/[0-9]*/task/[0-9]*/environ); do
        id=${entry#/proc/}
        id=${id%%/*}
        [[ $ours$found == *" $id "* ]] && continue
        if isWineOfOurs "$entry" || { [[ ${1:-} != wine ]] && isUsersOwn "$id" "$entry"; }; then
            found+="$id "
            echo "$id"
        fi
    done
    return 0
}

# Ends what a server left behind. A process whose server has gone may hang instead of ending, so it gets no
# choice. Each id has just been found alive and ours.
endProcesses() {
    local ids
    ids=$(bedProcesses "$@")
    [[ $ids ]] || return 0
    kill -KILL $ids 2>/dev/null || true
}

isWineServer() {
    [[ $(readlink "/proc/$1/exe" 2>/dev/null) == */wineserver* ]] && isAlive "$1"
}

# The id of the running Wine server of our prefix, if any. It answers success either way.
wineServerId() {
    local id
    for id in $(bedProcesses wine); do
        if isWineServer "$id"; then
            echo "$id"
            break
        fi
    done
    return 0
}

# isOurServer <id>: still the live server of our prefix. Once the server has ended and been collected, its id may
# pass to another process.
isOurServer() {
    isWineServer "$1" && grep -qszxF "WINEPREFIX=$WINEPREFIX" "/proc/$1/environ"
}

# isBedsOwn <id>: started by the bed, rather than by a program of its users.
isBedsOwn() {
    grep -qszxF "GORVEL_SERVER_OF=$bed" "/proc/$1/environ"
}

# whileServerRuns <command>...: runs a command that starts Wine, and answers failure as soon as the server that
# it uses ends, having ended Wine's programs: a program whose server has gone may wait for ever. The server's end
# is seen once its core has been written. startedServer names the server, or is empty when none was found.
whileServerRuns() {
    local job
    startedServer=$(wineServerId)
    "$@" &
    job=$!
    while isAlive $job; do
        [[ $startedServer ]] || startedServer=$(wineServerId)
        if [[ $startedServer ]] && ! isOurServer "$startedServer"; then
            note "Wine's server ($startedServer) has gone while Wine started; its programs are ended"
            while isAlive $job; do
                endProcesses wine
                sleep 0.05
            done
            wait $job
            return 1
        fi
        sleep 0.05
    done
    wait $job
}

crashMessages() {
    local count
    count=$(grep -c "wineserver crashed" "$bed/servers.log" 2>/dev/null)
    echo "${count:-0}"
}

hasCrashMessage() { (($(crashMessages) > $1)); }

# A crashed server leaves its core in its own directory, and while it lies there every Wine program starts with a
# warning on its error stream. So it is kept in the bed instead, under the time to the millisecond, which tells
# the cores of one run apart.
keepServerCore() {
    local name directory
    [[ -d $WINEPREFIX ]] || return 0
    name=$(stat -c '%d %i' "$WINEPREFIX") || return 0
    name=$(printf 'server-%x-%x' $name)
    for directory in "${TMPDIR:-/tmp}/.wine-$EUID/$name" "${TMPDIR:-/tmp}"/wine-*/"$name"; do
        if [[ -f $directory/core ]]; then mv -f "$directory/core" "$bed/wineserver-$(date -u +%H%M%S.%3N).core"; fi
    done
    return 0
}

# note <text>: a line in crashes and servers.log, after the time.
note() {
    printf '%s: %s\n' "$(date -u +%T)" "$1" | tee -a "$bed/crashes"
}

# Stops the servers when the bed's last user was killed outright and so could not. Holding control.lock keeps the
# watch from a user who is arriving or leaving.
stopWhenUnused() {
    flock -n "$control" || return 0
    if flock -n "$users"; then
        stopServers
        exit
    fi
    flock -u "$control"
}

# pause <seconds>: heeding the bed's end meanwhile.
pause() {
    local tick
    for ((tick = 0; tick < $1 * 5; tick++)); do
        ((tick % 5)) || stopWhenUnused
        sleep 0.2
    done
}

# watchServer <id>: returns once the server has gone, or said that it crashed.
watchServer() {
    local messages tick=0
    messages=$(crashMessages)
    while isOurServer "$1" && ! hasCrashMessage "$messages"; do
        ((++tick % 5)) || stopWhenUnused
        sleep 0.2
    done
}

# Wine's server now and then crashes. Its programs may then hang rather than end, and one that starts before a new
# server runs may wait for ever; so as soon as the server is gone, this ends Wine's programs, and starts Wine and
# its desktop afresh. A server that ends while Wine starts is given up at once, and Wine is started again. Each
# server that has gone is a line in crashes that names it, and so is each start afresh that fails; those are tried
# again, less often the longer they fail. While the watch waits to try again, a user who arrives boots Wine as the
# bed's own: then that is Wine started afresh, and nothing of it is ended.
#
# The processes that the watch looks at come and go between one look and the next, so any lookup or signal may
# fail. None of that may end the watch: only the bed's end does. The file watched names the server that it last
# found, or "none".
watchWine() {
    local server failures=0 restarted control users startedServer=
    set +e
    exec {control}>"$bed/control.lock" {users}>"$bed/users.lock"
    server=$(wineServerId)
    while true; do
        echo "${server:-none}" >"$bed/watched"
        if ((failures == 0)); then
            [[ $server ]] && watchServer "$server"
            note "Wine's server (${server:-none}) has gone; its programs are ended and Wine starts afresh"
        fi
        # A user who arrives meanwhile waits, rather than start Wine's desktop beside the watch.
        flock "$control"
        if ((failures > 0)) && isBootedAgain; then
            restarted=0
        else
            restartWine
            restarted=$?
        fi
        # A server that has already gone is named by the start that found it.
        server=$(wineServerId)
        server=${server:-$startedServer}
        flock -u "$control"
        if ((restarted == 0)); then
            ((failures == 0)) || note "Wine has started afresh"
            failures=0
        else
            ((++failures))
            note "Wine has failed to start afresh $failures times in a row; it is tried again"
            pause $((failures < 10 ? failures : 10))
        fi
    done
}

# Wine's server, and the processes of its own that the first programs start (the services, the desktop), keep
# those programs' output streams open for as long as they run. Had a test's program started them, its test would
# wait for those streams to close until its limit. So after a crash, all of them must be started by the bed.
restartWine() {
    local attempt
    for attempt in {1..5}; do
        endProcesses wine
        keepServerCore
        rm -f "$bed/booted" "$bed/desktop.pid"
        bootWine && startDesktop && runsAsOurOwn && return
    done
    return 1
}

# Whether a server runs, and it and Wine's own processes were started by the bed.
runsAsOurOwn() {
    local id
    [[ $(wineServerId) ]] || return 1
    for id in $(bedProcesses wine); do
        if isWineServer "$id" || tr '\0' ' ' <"/proc/$id/cmdline" 2>/dev/null | grep -qi '^c:\\windows\\'; then
            isBedsOwn "$id" || return 1
        fi
    done
}

# Whether Wine has been booted since the watch last failed to start it afresh, by a user of the bed: then its server
# is the bed's own. A start afresh that failed may have left a server, but only a boot that worked marks it booted.
isBootedAgain() {
    local server
    server=$(wineServerId)
    [[ -f $bed/booted && $server ]] && isBedsOwn "$server"
}

# Started last, once Wine runs. The bed's commands start once it has looked for the server.
startWatch() {
    isRunning watch && return
    rm -f "$bed/watched"
    startServer watch bash -c 'source "$0/scripts/lib/common.sh" && source "$0/scripts/lib/wine.sh" && watchWine' \
        "$root"
    waitUntil test -s "$bed/watched"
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
    rm -f "$bed"/*.pid "$bed/watched"
}

# A bed that starts afresh keeps the records of the run that it belongs to: those of the run's earlier passes are
# numbered (servers.log.1, crashes.1, ...) and their servers' cores stay. Records older than the run are deleted.
# GORVEL_RUN_STARTED gives the run's start in seconds since 1970; by default the run starts with the bed.
startRecords() {
    local started=${GORVEL_RUN_STARTED:-$(date +%s.%N)} pass=1 name
    keepServerCore
    find "$bed" -maxdepth 1 \( -name 'wineserver-*.core' -o -name 'servers.log*' -o -name 'crashes*' \) \
        ! -newermt "@$started" -delete
    while [[ -e $bed/servers.log.$pass || -e $bed/crashes.$pass ]]; do ((++pass)); done
    for name in servers.log crashes; do
        if [[ -e $bed/$name ]]; then mv "$bed/$name" "$bed/$name.$pass"; fi
        : >"$bed/$name"
    done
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
    local starts=$1 start group
    shift
    mkdir -p "$bed"
    exec {control}>"$bed/control.lock" {users}>"$bed/users.lock"
    flock "$control"
    # With no other user, whatever still runs was left by one who was killed.
    if flock -n "$users"; then
        if [[ -f $bed/booted ]]; then stopServers; fi
        startRecords
    fi
    flock -s "$users"
    trap leaveServers EXIT
    trap 'exit 130' HUP INT TERM
    makePrefix
    for start in $starts; do $start; done
    flock -u "$control"
    # The shell heeds a signal at once only while it waits for a job in the background. That job stays in this
    # shell's process group, and so does all that it starts but a daemon or an interactive shell's jobs.
    group=$(processField "$BASHPID" 2)
    env --default-signal=INT,QUIT "GORVEL_BED_USER=$bed" "GORVEL_BED_GROUP=$group" "$@" <&0 {control}>&- {users}>&- &
    wait $!
}

# runUnderWine <program> [argument...]: on a private display, when there is no other.
runUnderWine() {
    local servers="startWine startWatch"
    [[ ${DISPLAY:-} ]] || servers="startDisplay $servers"
    withServers "$servers" wine "$@"
}
