#!/usr/bin/env bash
# Private, throwaway MariaDB server on loopback for the demo, the tests and CI.
#
#   scripts/mariadb.sh start <datadir> <port>
#   scripts/mariadb.sh stop  <datadir>
#   scripts/mariadb.sh load  <datadir> <port> <database> [--demo | --plain]
#
# load makes the database afresh from db/schema.sql, db/upgrade.sql (the indexes a
# site adds) and db/procedures.sql, plus db/demo.sql with --demo; --plain leaves the
# upgrade out: the tables as a site that never ran it has them.
#
# The server listens on 127.0.0.1:<port> and on <datadir>/mysqld.sock. Over TCP the
# account is root with the password from TANDRO_DB_PASSWORD (default "tandro"); over
# the socket root needs no password (the socket lives in the private data folder).
# The server is tuned for speed, not durability: never point it at data you keep.
# DESK_DB_SERVER_OPTIONS adds options to the server's command line at start
# (e.g. "--log-bin --binlog-format=STATEMENT"); they win over the ones here.
# Commits survive a killed server process (the tests and the fault benchmark kill
# it), not a crash of the machine.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DB_DIR="$(cd "$SCRIPT_DIR/../db" && pwd)"
# shellcheck source=scripts/ports.sh
source "$SCRIPT_DIR/ports.sh"
START_TIMEOUT_S=30
STOP_TIMEOUT_S=30

die() {
    echo "mariadb.sh: error: $*" >&2
    exit 1
}

note() {
    echo "mariadb.sh: $*"
}

usage() {
    cat >&2 <<'EOF'
usage:
  mariadb.sh start <datadir> <port>
  mariadb.sh stop  <datadir>
  mariadb.sh load  <datadir> <port> <database> [--demo | --plain]
EOF
    exit 2
}

find_tool() {
    local name
    for name in "$@"; do
        if command -v "$name" >/dev/null 2>&1; then
            command -v "$name"
            return 0
        fi
        if [[ -x "/usr/sbin/$name" ]]; then
            echo "/usr/sbin/$name"
            return 0
        fi
    done
    return 1
}

need_tools() {
    MARIADBD="$(find_tool mariadbd mysqld)" ||
        die "mariadbd not found; install it with: apt-get install -y mariadb-server"
    INSTALL_DB="$(find_tool mariadb-install-db mysql_install_db)" ||
        die "mariadb-install-db not found; install it with: apt-get install -y mariadb-server"
    CLIENT="$(find_tool mariadb mysql)" ||
        die "mariadb client not found; install it with: apt-get install -y mariadb-client"
    ADMIN="$(find_tool mariadb-admin mysqladmin)" ||
        die "mariadb-admin not found; install it with: apt-get install -y mariadb-client"
}

check_port() {
    if ! [[ "$1" =~ ^[0-9]{1,5}$ ]] || (("10#$1" < 1 || "10#$1" > 65535)); then
        die "invalid port: '$1'"
    fi
}

# Sets DATADIR (absolute), SOCK, PIDFILE, ERRLOG from the given folder.
set_paths() {
    [[ -n "$1" ]] || die "empty data folder"
    if [[ ! -d "$1" ]]; then
        if ! { mkdir -p -- "$(dirname -- "$1")" && mkdir -m 700 -- "$1"; }; then
            die "cannot create data folder '$1'"
        fi
    fi
    DATADIR="$(cd "$1" && pwd)"
    SOCK="$DATADIR/mysqld.sock"
    PIDFILE="$DATADIR/mysqld.pid"
    ERRLOG="$DATADIR/mysqld.err"
    # A unix socket path longer than 107 bytes cannot be bound.
    ((${#SOCK} < 108)) || die "data folder path too long for a socket: '$DATADIR'"
}

server_pid() {
    local pid
    [[ -f "$PIDFILE" ]] || return 1
    pid="$(tr -dc '0-9' <"$PIDFILE")"
    [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 1
    echo "$pid"
}

answers() {
    "$ADMIN" --no-defaults --socket="$SOCK" --user=root --connect-timeout=2 ping >/dev/null 2>&1
}

# Runs SQL from stdin as root over the socket.
sql_root() {
    "$CLIENT" --no-defaults --socket="$SOCK" --user=root --batch --skip-column-names
}

# Quotes a value as an SQL string literal body (backslash and single quote escaped).
sql_quote() {
    local s="$1"
    s="${s//\\/\\\\}"
    s="${s//\'/\\\'}"
    printf '%s' "$s"
}

show_log_tail() {
    if [[ -f "$ERRLOG" ]]; then
        echo "--- last lines of $ERRLOG ---" >&2
        tail -n 20 "$ERRLOG" >&2
    fi
}

initialise() {
    local log="$DATADIR/install-db.log" tmp base="${TMPDIR:-/tmp}" status=0
    note "initialising $DATADIR"
    # A private temporary folder: bootstraps running at the same time would
    # otherwise clash on the names of their temporary tables. The install tool
    # splits paths at spaces, so it reaches the data folder through a link in
    # it, on a path without any.
    [[ "$base" != *[[:space:]]* ]] || base=/tmp
    tmp="$(mktemp -d "$base/mariadb-install.XXXXXX")"
    ln -s "$DATADIR" "$tmp/data"
    mkdir "$tmp/tmp"
    "$INSTALL_DB" --no-defaults --datadir="$tmp/data" --user="$RUN_USER" --tmpdir="$tmp/tmp" \
        --auth-root-authentication-method=normal --skip-test-db >"$log" 2>&1 || status=$?
    rm -rf -- "$tmp"
    if ((status != 0)); then
        tail -n 20 "$log" >&2
        die "mariadb-install-db failed (full log: $log)"
    fi
}

# Root over TCP from 127.0.0.1 only, with the configured password; no other remote root
# accounts and no anonymous accounts.
ensure_tcp_user() {
    local password host others
    password="$(sql_quote "${TANDRO_DB_PASSWORD-tandro}")"
    others="$(echo "SELECT CONCAT(QUOTE(User),'@',QUOTE(Host)) FROM mysql.global_priv
        WHERE User='' OR (User='root' AND Host NOT IN ('localhost','127.0.0.1'));" | sql_root)" ||
        die "cannot read the accounts of the server"
    {
        while IFS= read -r host; do
            [[ -n "$host" ]] && echo "DROP USER IF EXISTS $host;"
        done <<<"$others"
        echo "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';"
        echo "ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '$password';"
        echo "GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;"
        echo "FLUSH PRIVILEGES;"
    } | sql_root || die "cannot set up the TCP account root@127.0.0.1"
}

cmd_start() {
    (($# == 2)) || usage
    need_tools
    check_port "$2"
    set_paths "$1"
    local port="$2" pid running_port i
    RUN_USER="$(id -un)"

    if pid="$(server_pid)"; then
        answers || die "a server (pid $pid) holds $DATADIR but does not answer"
        running_port="$(echo 'SELECT @@port;' | sql_root)" || die "cannot ask the running server its port"
        [[ "$running_port" == "$port" ]] ||
            die "the server of $DATADIR already runs on port $running_port, not $port; stop it first"
        note "already running on port $port (pid $pid)"
        return 0
    fi
    rm -f "$PIDFILE" "$SOCK"
    port_in_use "$port" && die "port $port on 127.0.0.1 is already in use by another program; choose a free port"

    [[ -d "$DATADIR/mysql" ]] || initialise

    note "starting on 127.0.0.1:$port (data in $DATADIR)"
    # Temporary files go to a folder of this server's own: servers of other
    # process namespaces could otherwise pick the same names in one /tmp.
    mkdir -p "$DATADIR/tmp"
    local log_size=0
    [[ -f "$ERRLOG" ]] && log_size="$(stat -c %s "$ERRLOG")"
    # setsid: the server outlives the shell that started it.
    setsid "$MARIADBD" --no-defaults \
        --datadir="$DATADIR" --port="$port" --bind-address=127.0.0.1 \
        --tmpdir="$DATADIR/tmp" --ignore-db-dirs=tmp \
        --socket="$SOCK" --pid-file="$PIDFILE" --log-error="$ERRLOG" --user="$RUN_USER" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --skip-name-resolve --skip-log-bin \
        --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 \
        --innodb-buffer-pool-size=256M ${DESK_DB_SERVER_OPTIONS:-} \
        </dev/null >/dev/null 2>&1 &
    local launcher=$!

    for ((i = 0; i < START_TIMEOUT_S * 5; i++)); do
        if answers; then
            ensure_tcp_user
            note "ready on 127.0.0.1:$port (pid $(server_pid || echo "$launcher"))"
            return 0
        fi
        if ! kill -0 "$launcher" 2>/dev/null && ! server_pid >/dev/null; then
            show_log_tail
            # Another program took the port after the check above.
            [[ "$(tail -c +$((log_size + 1)) "$ERRLOG" 2>/dev/null)" == *"Address already in use"* ]] &&
                die "port $port on 127.0.0.1 is already in use by another program; choose a free port"
            die "the server stopped while starting"
        fi
        sleep 0.2
    done
    show_log_tail
    die "the server did not answer within ${START_TIMEOUT_S}s (it may still be starting: pid $launcher)"
}

cmd_stop() {
    (($# == 1)) || usage
    need_tools
    if [[ ! -d "$1" ]]; then
        note "not running (no data folder '$1')"
        return 0
    fi
    set_paths "$1"
    local pid i
    if ! pid="$(server_pid)"; then
        rm -f "$PIDFILE"
        note "not running ($DATADIR)"
        return 0
    fi
    note "stopping pid $pid"
    "$ADMIN" --no-defaults --socket="$SOCK" --user=root shutdown >/dev/null 2>&1 ||
        kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < STOP_TIMEOUT_S * 5; i++)); do
        kill -0 "$pid" 2>/dev/null || {
            note "stopped"
            return 0
        }
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    die "the server (pid $pid) did not stop within ${STOP_TIMEOUT_S}s and was killed"
}

cmd_load() {
    (($# == 3 || $# == 4)) || usage
    local demo=0 upgrade=1
    if (($# == 4)); then
        case "$4" in
        --demo) demo=1 ;;
        --plain) upgrade=0 ;;
        *) usage ;;
        esac
    fi
    need_tools
    check_port "$2"
    [[ -d "$1" ]] || die "no such data folder: '$1' (start the server first)"
    set_paths "$1"
    local port="$2" database="$3"
    [[ "$database" =~ ^[A-Za-z0-9_]{1,64}$ ]] ||
        die "invalid database name '$database' (letters, digits and _ only)"

    local -a conn
    if server_pid >/dev/null && answers; then
        conn=(--socket="$SOCK" --user=root)
    else
        # Not ours or not local: reach it over TCP with the password.
        conn=(--protocol=TCP --host=127.0.0.1 --port="$port" --user=root)
        export MYSQL_PWD="${TANDRO_DB_PASSWORD-tandro}"
        "$ADMIN" --no-defaults "${conn[@]}" --connect-timeout=3 status >/dev/null 2>&1 ||
            die "cannot reach a server at $SOCK, nor as root on 127.0.0.1:$port (not running, or TANDRO_DB_PASSWORD is wrong); start one with: $(printf '%q start %q %q' "$SCRIPT_DIR/mariadb.sh" "$DATADIR" "$port")"
    fi

    local -a files=("$DB_DIR/schema.sql")
    ((upgrade)) && files+=("$DB_DIR/upgrade.sql")
    files+=("$DB_DIR/procedures.sql")
    ((demo)) && files+=("$DB_DIR/demo.sql")
    local f
    for f in "${files[@]}"; do
        [[ -r "$f" ]] || die "cannot read $f"
    done

    echo "DROP DATABASE IF EXISTS \`$database\`;
          CREATE DATABASE \`$database\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" |
        "$CLIENT" --no-defaults "${conn[@]}" ||
        die "cannot create database '$database'"
    local said
    for f in "${files[@]}"; do
        said="$("$CLIENT" --no-defaults "${conn[@]}" --database="$database" --skip-column-names <"$f")" ||
            die "loading $(basename "$f") into '$database' failed"
        # The upgrade goes on past a table it could not change, and says so last.
        if [[ "$f" == */upgrade.sql && "$said" != *"db/upgrade.sql: done" ]]; then
            echo "$said" >&2
            die "loading upgrade.sql into '$database' left tables unchanged"
        fi
    done
    note "loaded $(for f in "${files[@]}"; do printf '%s ' "$(basename "$f")"; done)into '$database'"
}

(($# >= 1)) || usage
command="$1"
shift
case "$command" in
start) cmd_start "$@" ;;
stop) cmd_stop "$@" ;;
load) cmd_load "$@" ;;
-h | --help | help) usage ;;
*) usage ;;
esac
