# Sourced by the X input drivers; the caller defines window() (the program's window id).
# send OUT PATTERN ACTION...: focuses the sample's window and runs the xdotool
# ACTION until OUT holds one more line matching PATTERN (at most three tries;
# other programs on the display may take the focus meanwhile).
send() {
    local out=$1 pattern=$2
    shift 2
    local before tries=0
    before=$(grep -c "$pattern" "$out")
    while [ $tries -lt 3 ]; do
        local win
        win=$(window)
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        sleep 0.2
        "$@" "$win"
        local waited=0
        while [ $waited -lt 10 ]; do
            sleep 0.1
            [ "$(grep -c "$pattern" "$out")" -gt "$before" ] && return 0
            waited=$((waited + 1))
        done
        tries=$((tries + 1))
    done
    return 1
}
