# Shared by the integration scripts: checks on the driver's output and a
# brightnook-hostctl session fed through a FIFO, so a script can look at the
# disk between replies. Expects $ctl, $home and $work to be set.

fail() { echo "FAIL: $*" >&2; echo "--- output:" >&2; cat "$work/out" >&2 2>/dev/null; exit 1; }
expect() { grep -qF -- "$1" "$work/out" || fail "missing: $1"; }
reject() { ! grep -qF -- "$1" "$work/out" || fail "unexpected: $1"; }

# start [TIMEOUT]: the driver reads requests from the FIFO on descriptor 3.
start() {
    rm -f "$work/in"
    mkfifo "$work/in"
    # Emptied here, not only by the background redirection: until that runs,
    # await would find the replies of the previous session.
    : >"$work/out"
    "$ctl" --home "$home" --timeout "${1:-60}" <"$work/in" >"$work/out" &
    pid=$!
    exec 3>"$work/in"
    sent=0
}
send() { printf '%s\n' "$1" >&3; }
# request METHOD ARGS: one desktop request, sent at once.
request() {
    sent=$((sent + 1))
    send '{"id": '"$sent"', "channel": "desktop", "method": "'"$1"'", "args": '"$2"'}'
}
# await N: let the host answer request N (it runs nothing while it waits for
# input) and wait until the reply has been printed.
await() {
    local i
    send '{"op": "await", "id": '"$1"'}'
    for ((i = 0; i < 3000; i++)); do
        grep -q "^{\"id\":$1," "$work/out" && return 0
        [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] || fail "brightnook-hostctl ended before reply $1"
        sleep 0.02
    done
    fail "no reply to request $1"
}
call() { request "$1" "$2"; await "$sent"; }
stop() {
    exec 3>&-
    wait "$pid" || fail "brightnook-hostctl exit status $?"
}
