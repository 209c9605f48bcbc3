# shellcheck shell=bash
# Shared by the scripts that start a server on a port (sourced).

# True when something on this machine answers on 127.0.0.1:<port>.
port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Stops the script when 127.0.0.1:<port> is taken, naming the setting that chooses another:
#   refuse_taken_port <script name> <port> <setting>
refuse_taken_port() {
    if port_in_use "$2"; then
        echo "$1: port $2 on 127.0.0.1 is already in use; set $3 to a free port" >&2
        exit 1
    fi
}

# Takes a free port outside the range the kernel hands to outgoing links (a
# client socket could otherwise take it while the server is down), claimed by
# the lock file the restartable test servers use, so that runs at the same time
# choose others. Sets PORT; the lock stays on the descriptor PORT_LOCK of this
# shell and goes with it and the server it starts. Fails when none is free.
claim_free_port() {
    local low=32768 high=60999 first=10000 last=65535 span offset i p
    { read -r low high </proc/sys/net/ipv4/ip_local_port_range; } 2>/dev/null || true
    span=$((last - first + 1))
    offset=$(((RANDOM << 15 | RANDOM) % span))
    for ((i = 0; i < span; i++)); do
        p=$((first + (offset + i) % span))
        ((p < low || p > high)) || continue
        port_in_use "$p" && continue
        { exec {PORT_LOCK}>>"/tmp/desk-spare-port-$p.lock"; } 2>/dev/null || continue
        if flock -n "$PORT_LOCK" && ! port_in_use "$p"; then
            # shellcheck disable=SC2034 # read by the caller
            PORT="$p"
            return 0
        fi
        exec {PORT_LOCK}>&-
    done
    return 1
}
