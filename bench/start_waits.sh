#!/usr/bin/env bash
# Starts a self-service machine's real program (build/bin/<edition>) while its
# database server cannot be reached or refuses it, and watches what it does:
#
#   bench/start_waits.sh memory  <port> [u1|u2] [seconds] [sample-seconds]
#       nothing listens on <port>: the machine waits and tries again every
#       5 s. Prints the program's resident memory (VmRSS) every sample, and
#       the growth per try from the first minute to the end. HEAPTRACK=1 runs
#       it under heaptrack and prints its heap in use at the end.
#   bench/start_waits.sh refused <port> [u1|u2] [seconds]
#       a throwaway demo server on <port> refuses the machine's account
#       (unknown user, 1045) for 20 s, then the account is created: prints
#       whether the program still runs, the screen's wait, and the seconds
#       from the account's creation to the first check-in.
#   bench/start_waits.sh restore <port> [u1|u2] [seconds] [unknown-seconds] [table-pause]
#       a throwaway demo server on <port>; the demo is dumped (mariadb-dump
#       --routines), its database dropped, and the program started; after
#       <unknown-seconds> (default 10) the dump is restored with mariadb <
#       dump, pausing <table-pause> seconds (default 0.6) after each table, so
#       that the database is there with only some of its tables for a while.
#       Prints whether the program still runs, the seconds from the restore's
#       end to the first check-in, and the boxes the program showed (counted
#       by gdb at the program's two message-box functions; a box still waits
#       for a person). START_INTO_RESTORE=<s>: the program is started <s>
#       seconds into the restore instead, as a daily restart that falls there.
#
# KIOSK_EXE: another build of the program, to compare.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/kiosk_common.sh
source "$ROOT/bench/kiosk_common.sh"
MODE="${1:?mode: memory, refused or restore}"
PORT="${2:?port}"
DELIVERABLE="Kelvasi_${3:-u1}_2024"
SECONDS_TO_RUN="${4:-180}"
SAMPLE="${5:-30}"
EXE="${KIOSK_EXE:-$ROOT/build/bin/$DELIVERABLE/$DELIVERABLE}"
[[ -x "$EXE" ]] || { echo "no executable $EXE (build first)" >&2; exit 2; }

export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
RUN="$(mktemp -d /tmp/start-waits.XXXXXX)"
DATADIR="$RUN/db"
DATABASE=kiosk_demo
PID=""
# The program's own process: PID, or its child when heaptrack wraps it.
program_pid() {
    local child
    child="$(pgrep -f "^$RUN/bin/" | head -1 || true)"
    echo "${child:-$PID}"
}
stop_program() {
    [[ -n "$PID" ]] || return 0
    kill "$(program_pid)" 2>/dev/null || true
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=""
}
cleanup() {
    stop_program
    if [[ "$MODE" != memory ]]; then "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true; fi
    rm -rf "$RUN"
}
trap cleanup EXIT
mkdir -p "$RUN/bin" "$RUN/work" "$RUN/tmp"
printf 'Catatan petugas:\n- Mesin anjungan.\n' >"$RUN/work/noted sederhana.txt"
cp "$EXE" "$RUN/bin/"
write_kiosk_settings "$RUN/bin" "$PORT" "$DATABASE"

start_program() { # [wrapper...]
    (cd "$RUN/work" && TMPDIR="$RUN/tmp" QT_QPA_PLATFORM=offscreen \
        exec "$@" "$RUN/bin/$(basename "$EXE")" >>"$RUN/out.txt" 2>&1) &
    PID=$!
}
# The resident memory of the program, in kB.
rss_kb() {
    awk '/^VmRSS/ { print $2 }' "/proc/$(program_pid)/status" 2>/dev/null || echo 0
}
client() { # [mariadb options...]
    MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$PORT" \
        --user=root --batch --skip-column-names "$@"
}
sql() {
    client --database="$DATABASE" -e "$1"
}
seconds_since() { # <start in ns>
    awk -v ns=$(($(date +%s%N) - $1)) 'BEGIN { printf "%.1f", ns / 1e9 }'
}
# Waits up to SECONDS_TO_RUN for a visit after the first <id>; prints the
# seconds from <start in ns>, or "never".
first_check_in_after() { # <id> <start in ns>
    while (($(date +%s%N) - $2 < SECONDS_TO_RUN * 1000000000)); do
        if [[ "$(sql "select count(*) from visits where id > $1" 2>/dev/null || echo 0)" != 0 ]]; then
            seconds_since "$2"
            return 0
        fi
        sleep 0.2
    done
    echo never
}
# The program under gdb, which prints a line for each message box it shows
# and lets the box wait as it would.
start_counting_boxes() {
    cat >"$RUN/boxes.gdb" <<'GDB'
set pagination off
set confirm off
handle SIGTERM nostop noprint pass
handle SIGPIPE nostop noprint pass
break platform::QtDialogs::showMessage
break platform::QtDialogs::message
commands 1 2
silent
printf "box shown\n"
continue
end
run
GDB
    start_program gdb -q -batch -nx -x "$RUN/boxes.gdb" --args
}

case "$MODE" in
memory)
    if (echo >"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
        echo "something listens on port $PORT; choose a port where nothing does" >&2
        exit 2
    fi
    if [[ "${HEAPTRACK:-0}" == 1 ]]; then
        start_program heaptrack -o "$RUN/heap"
    else
        start_program
    fi
    echo "$(basename "$EXE"), nothing listening on port $PORT, one try every 5 s:"
    echo "  seconds  VmRSS kB"
    first="" first_at=0
    for ((t = 0; t <= SECONDS_TO_RUN; t += SAMPLE)); do
        ((t > 0)) && sleep "$SAMPLE"
        kill -0 "$(program_pid)" 2>/dev/null || { echo "  the program ended after $t s"; break; }
        kb="$(rss_kb)"
        printf '  %7d  %8d\n' "$t" "$kb"
        if [[ -z "$first" && $t -ge 60 ]]; then first="$kb" first_at=$t; fi
        last="$kb" last_at=$t
    done
    if [[ -n "$first" && $last_at -gt $first_at ]]; then
        awk -v a="$first" -v b="$last" -v s=$((last_at - first_at)) \
            'BEGIN { printf "growth from %d s on: %d kB in %d s, %.1f kB per try\n", '"$first_at"', b - a, s, (b - a) / (s / 5) }'
    fi
    if [[ "${HEAPTRACK:-0}" == 1 ]]; then
        # heaptrack writes its file once the program has ended.
        kill "$(program_pid)" 2>/dev/null || true
        wait "$PID" 2>/dev/null || true
        PID=""
        # Ended by a signal, the program frees nothing: what heaptrack calls
        # leaked is the heap in use at the end, to compare between durations.
        heaptrack_print -f "$RUN"/heap*.zst -l 0 -a 0 -p 0 -T 0 2>/dev/null |
            grep -E "^(calls to allocation|peak heap|total memory leaked)" | sed 's/total memory leaked/heap in use at the end/' || true
    fi
    ;;
refused)
    mkdir -p "$DATADIR"
    "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
    "$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo >/dev/null
    sql "drop user if exists 'kiosk'@'%'"
    # The machine's account, unknown to the server for now.
    sed -i 's/^User=root$/User=kiosk/' "$RUN/bin/koneksi.jjk"
    MAX_VISIT="$(sql "select ifnull(max(id),0) from visits")"
    start_program
    sleep 20
    echo "$(basename "$EXE") started while the server refused its account; 20 s later program running: $(kill -0 "$PID" 2>/dev/null && echo yes || echo no)"
    sql "create user 'kiosk'@'%' identified by '$TANDRO_DB_PASSWORD'; grant all on $DATABASE.* to 'kiosk'@'%'"
    echo "seconds from the account's creation to the first check-in: $(first_check_in_after "$MAX_VISIT" "$(date +%s%N)")"
    echo "program running at the end: $(kill -0 "$PID" 2>/dev/null && echo yes || echo no)"
    ;;
restore)
    command -v gdb >/dev/null || { echo "restore counts boxes with gdb; install it" >&2; exit 2; }
    UNKNOWN_SECONDS="${5:-10}"
    TABLE_PAUSE="${6:-0.6}"
    START_INTO_RESTORE="${START_INTO_RESTORE:-}"
    mkdir -p "$DATADIR"
    "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
    "$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo >/dev/null
    MAX_VISIT="$(sql "select ifnull(max(id),0) from visits")"
    MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb-dump --no-defaults --protocol=TCP --host=127.0.0.1 --port="$PORT" \
        --user=root --routines "$DATABASE" >"$RUN/dump.sql"
    client -e "drop database $DATABASE"
    if [[ -z "$START_INTO_RESTORE" ]]; then
        start_counting_boxes
        sleep "$UNKNOWN_SECONDS"
        echo "$(basename "$EXE") started while its database was dropped; ${UNKNOWN_SECONDS} s later program running: $(kill -0 "$(program_pid)" 2>/dev/null && echo yes || echo no)"
    fi
    # A pause after each table's data, so that the database is partly there for a while.
    { echo "create database $DATABASE character set utf8mb4 collate utf8mb4_general_ci; use $DATABASE;"
      awk -v pause="$TABLE_PAUSE" '{ print } /^UNLOCK TABLES;/ { fflush(); system("sleep " pause) }' "$RUN/dump.sql"
    } | client &
    RESTORE_PID=$!
    restore_start="$(date +%s%N)"
    if [[ -n "$START_INTO_RESTORE" ]]; then
        sleep "$START_INTO_RESTORE"
        start_counting_boxes
        echo "$(basename "$EXE") started ${START_INTO_RESTORE} s into the restore"
    fi
    wait "$RESTORE_PID"
    restore_end="$(date +%s%N)"
    echo "restore of $(grep -c '^CREATE TABLE' "$RUN/dump.sql") tables and $(grep -c '^CREATE.*PROCEDURE' "$RUN/dump.sql") procedures took $(awk -v ns=$((restore_end - restore_start)) 'BEGIN { printf "%.1f", ns / 1e9 }') s; program running then: $(kill -0 "$(program_pid)" 2>/dev/null && echo yes || echo no)"
    echo "seconds from the restore's end to the first check-in: $(first_check_in_after "$MAX_VISIT" "$restore_end")"
    echo "program running at the end: $(kill -0 "$(program_pid)" 2>/dev/null && echo yes || echo no)"
    echo "boxes shown: $(grep -c '^box shown' "$RUN/out.txt" || true)"
    ;;
*)
    echo "unknown mode $MODE" >&2
    exit 2
    ;;
esac
