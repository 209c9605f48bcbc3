#!/usr/bin/env bash
# Runs the self-service machine (build/bench/bench_kiosk: the whole program,
# every message box confirmed at once and printed) against a throwaway demo
# database and breaks one booking's registration halfway, as sites see it:
#
#   bench/kiosk_faults.sh refused-delete <port> [seconds]
#       Kelvasi_u1_2024; the first booking's visit is refused and so are
#       deletes on finger_online_pasien (an account without DELETE rights):
#       the take-back keeps failing. Then the daily restart.
#   bench/kiosk_faults.sh kill-machine   <port> [u1|u2] [seconds]
#       the machine is killed (SIGKILL) while the first booking's visit is
#       being written (it waits in the server), and started again.
#   bench/kiosk_faults.sh kill-between   <port> [runs] [seconds]
#       Kelvasi_u2_2024; the server is killed (SIGKILL) after the procedure
#       has committed the first booking's queue rows and before the booking
#       copy, marks and log row; started again with the machine still running.
#   bench/kiosk_faults.sh kill-session   <port> [u1|u2] [seconds]
#       the machine's session is killed (KILL <connection id> from another
#       session) at the step after the chain: the first booking's chain is
#       held by a slow insert, a write lock on bpjs_polyclinics_puskesmas is
#       asked for meanwhile and granted when the chain has committed, and the
#       machine's next statement, which waits for it, has its session killed.
#   bench/kiosk_faults.sh kill-commit    <port> [u1|u2] [seconds]
#       the machine reaches the server through a relay on <port>+1; when the
#       first booking's transaction (the one that writes its booking copy)
#       sends COMMIT, the relay passes it on, holds back the server's answer,
#       kills the server (SIGKILL) and drops the machine's link: the kill falls
#       between the commit and its answer. The server starts again 3 s later.
#   bench/kiosk_faults.sh lost-visit-answer <port> [u1|u2] [seconds]
#       as kill-commit, at the first booking's visit: the answer to its
#       COMMIT (u1) or to its call SPapmsimpus (u2) is held back, the server
#       killed and the link dropped; the server starts again 40 s later, past
#       the machine's 30 s look-up, so the visit's outcome stays unknown.
#   bench/kiosk_faults.sh freeze-beside <port> [u1|u2] [seconds]
#       two machines; machine A is frozen (SIGSTOP) right after its chain
#       committed the first booking, before it reads the new queue entry (a
#       write lock on bpjs_polyclinics_puskesmas holds that read until the
#       freeze). The server ends A's session after its hold time-out (30 s)
#       while machine B runs; A is thawed (SIGCONT) after 60 s. Prints the
#       seconds from the freeze to the first booking's visit and whether its
#       code changed.
#   bench/kiosk_faults.sh die-after-chain <port> [u1|u2] [seconds]
#       the first booking's patient has a desk visit on the booking's day at
#       another clinic; the machine is frozen (SIGSTOP) right after its chain
#       committed that booking, before its visit (as in kill-session), then
#       killed (SIGKILL), as a hung PC restarted, and started again. Prints
#       the booking's visits at its own clinic, fee and insurer rows, and the
#       seconds from the new start to its visit.
#   bench/kiosk_faults.sh start-before-server <port> [u1|u2] [seconds]
#       the edition's real program (a box waits for a person who never comes)
#       is started while the server is down, as after a power cut; the server
#       starts 15 s later. Prints whether the program still runs and the
#       seconds from the server's start to the first check-in.
#
# Prints for the bookings pending at the start: checked in once, registered
# twice, codes issued twice, servable bookings never served, half-done left,
# the log rows and boxes of the run, and the seconds from the restart to the
# broken booking's check-in.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/kiosk_common.sh
source "$ROOT/bench/kiosk_common.sh"
MODE="${1:?mode: refused-delete, kill-machine, kill-between, kill-session, kill-commit, lost-visit-answer, freeze-beside, die-after-chain or start-before-server}"
PORT="${2:?port}"
case "$MODE" in
refused-delete) DELIVERABLE=Kelvasi_u1_2024; RUNS=1; SECONDS_TO_RUN="${3:-60}" ;;
kill-machine) DELIVERABLE="Kelvasi_${3:-u1}_2024"; RUNS=1; SECONDS_TO_RUN="${4:-40}" ;;
kill-between) DELIVERABLE=Kelvasi_u2_2024; RUNS="${3:-3}"; SECONDS_TO_RUN="${4:-40}" ;;
kill-session | start-before-server | kill-commit | lost-visit-answer | freeze-beside | die-after-chain) DELIVERABLE="Kelvasi_${3:-u1}_2024"; RUNS=1; SECONDS_TO_RUN="${4:-40}" ;;
*) echo "unknown mode $MODE" >&2; exit 2 ;;
esac
# KIOSK_EXE: another build of the program, to compare.
if [[ "$MODE" == start-before-server ]]; then
    EXE="${KIOSK_EXE:-$ROOT/build/bin/$DELIVERABLE/$DELIVERABLE}"
else
    EXE="${KIOSK_EXE:-$ROOT/build/bench/bench_kiosk}"
fi
[[ -x "$EXE" ]] || { echo "no executable $EXE (build first)" >&2; exit 2; }

export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
RUN="$(mktemp -d /tmp/kiosk-faults.XXXXXX)"
DATADIR="$RUN/db"
DATABASE=kiosk_demo
KIOSK_PID=""
OTHER_PID=""
stop_kiosk() {
    [[ -n "$KIOSK_PID" ]] && kill -CONT "$KIOSK_PID" 2>/dev/null && kill "$KIOSK_PID" 2>/dev/null && wait "$KIOSK_PID" 2>/dev/null || true
    KIOSK_PID=""
    [[ -n "$OTHER_PID" ]] && kill "$OTHER_PID" 2>/dev/null && wait "$OTHER_PID" 2>/dev/null || true
    OTHER_PID=""
}
cleanup() {
    stop_kiosk
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true
    rm -rf "$RUN"
}
trap cleanup EXIT

# Half-done: the chain's desk rows of a booking without a visit at the booking's clinic.
HALF_DONE="select count(distinct u.NoKartu) from finger_unit u where u.UnitID='Pendaftaran' and u.flag_jkn='1' and u.NamaPasien like '(M-JKN%' and not exists (select 1 from visits v where v.patient_id=u.NoPasien and v.tanggal=substring(u.TanggalFingger,1,10) and v.unit_id in (select m.kdPoliAntrian from bpjs_polyclinics_puskesmas m where m.nmpoli=u.poli)) and not exists (select 1 from finger_online_non n where n.no_bpjs=u.NoKartu and n.keterangan='Reqbpjs-7')"
sql() {
    MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$PORT" \
        --user=root --database="$DATABASE" --batch --skip-column-names -e "$1"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits up to $2 seconds for the query $1 to return a value other than 0; prints the seconds waited.
wait_for() {
    local start
    start="$(now_ms)"
    while (($(now_ms) - start < $2 * 1000)); do
        if [[ "$(sql "$1" 2>/dev/null || echo 0)" != 0 ]]; then
            awk -v ms=$(($(now_ms) - start)) 'BEGIN { printf "%.1f", ms / 1000 }'
            return 0
        fi
        sleep 0.2
    done
    echo "never"
}

start_kiosk() { # <log> [folder suffix, for a second machine]
    local args=("$DELIVERABLE" $((SECONDS_TO_RUN + 180)))
    [[ "$(basename "$EXE")" == bench_kiosk ]] || args=()
    (cd "$RUN/work${2:-}" && TMPDIR="$RUN/tmp" QT_QPA_PLATFORM=offscreen \
        exec "$RUN/bin${2:-}/$(basename "$EXE")" "${args[@]}" >>"$1" 2>&1) &
    KIOSK_PID=$!
}

setup() {
    mkdir -p "$DATADIR" "$RUN/bin" "$RUN/work" "$RUN/tmp"
    "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
    "$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo >/dev/null
    # Four more bookings of today for card holders without a queue entry today.
    sql "insert into finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli,
           status, antrian, flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
         select p.id, p.no_kartu, p.nama, p.no_hp, curdate() - interval 1 day, curdate(), m.kdpoli_bpjs,
                bp.nmPoli, '2', concat('03', p.n), 'Belum', '', 'Booking Mobile JKN', '1', '0', '', m.kddoktermjkn
           from (select id, no_kartu, nama, no_hp, row_number() over (order by id desc) - 1 as n from patients
                  where no_kartu is not null and no_kartu <> '' and no_kartu <> '0' and tgl_lahir > '1900-01-01'
                    and no_kartu not in (select no_bpjs from finger_online where no_bpjs is not null)
                    and no_kartu not in (select nokartu from finger_unit where nokartu is not null)) p
           join bpjs_polyclinics_puskesmas m on m.nmpoli = 'POLI UMUM'
           join bpjs_polyclinics bp on bp.kdPoli = m.kdpoli_bpjs
          where p.n < 4"
    # The bookings the machine can serve: today or tomorrow, a known card, a
    # clinic with a counter kind.
    sql "select o.id, o.no_bpjs from finger_online o join patients p on p.no_kartu = o.no_bpjs
           join bpjs_polyclinics_puskesmas m on m.kddoktermjkn = o.kodedoktermjkn
           join units_antrian ua on ua.unit = m.nmpoli
          where o.flag = 'Belum' and o.status = '2' and o.tgl_kunjungan in (curdate(), curdate() + interval 1 day)
          group by o.id order by o.tgl_kunjungan, o.id" >"$RUN/servable.txt"
    # The booking to break: the first the machine can serve.
    FIRST_CARD="$(head -1 "$RUN/servable.txt" | cut -f2)"
    MAX_VISIT="$(sql "select ifnull(max(id),0) from visits")"
    HALF_DONE_AT_START="$(sql "$HALF_DONE")"
    MAX_NON="$(sql "select ifnull(max(id),0) from finger_online_non")"
    printf 'Catatan petugas:\n- Mesin anjungan.\n' >"$RUN/work/noted sederhana.txt"
    cp "$EXE" "$RUN/bin/"
    write_kiosk_settings "$RUN/bin" "$PORT" "$DATABASE"
}

# The visit of a card's patient, written (checked in) on its booking's day.
visit_count() { # <card>
    sql "select count(*) from visits v join finger_online o on o.no_bpjs = v.no_kartu and o.tgl_kunjungan = v.tanggal
          where v.id > $MAX_VISIT and v.no_kartu = '$1'"
}

# The first booking's chain waits in its desk row's insert; a write lock on
# bpjs_polyclinics_puskesmas waits for the chain's transaction (which has read
# the table) and is granted at its commit; the machine's next read of the
# table then waits behind it. Sets waited, blocked, WAITING and LOCKER_PID.
hold_after_chain() { # <log>
    sql_block "create trigger slow_chain before insert on finger_unit for each row begin
           if NEW.NoKartu='$FIRST_CARD' and NEW.UnitID='Pendaftaran' then do sleep(3); end if; end"
    start_kiosk "$1"
    waited="$(wait_for "select count(*) from information_schema.processlist where state='User sleep' and db='$DATABASE'" 60)"
    sql "lock tables bpjs_polyclinics_puskesmas write; select sleep(120) as kiosk_locker" >/dev/null 2>&1 &
    LOCKER_PID=$!
    WAITING="from information_schema.processlist where db='$DATABASE' and state like 'Waiting for table metadata lock%' and info not like 'lock tables%'"
    blocked="$(wait_for "select count(*) $WAITING" 30)"
}
# Ends the write lock of hold_after_chain and drops its trigger.
release_after_chain() {
    sql "kill $(sql "select id from information_schema.processlist where info like '%as kiosk_locker%' and id<>connection_id() limit 1")" || true
    wait "$LOCKER_PID" 2>/dev/null || true
    sql "drop trigger slow_chain"
}

report() { # <log files...>
    local once=0 twice=0 never=0 id card visits rows codes
    while read -r id card; do
        visits="$(visit_count "$card")"
        rows="$(sql "select count(*) from finger_unit where NoKartu='$card' and NamaPasien like '(M-JKN%'")"
        codes="$(sql "select count(distinct kode) from finger_unit where NoKartu='$card' and NamaPasien like '(M-JKN%'")"
        if ((visits > 1 || rows > 4 || codes > 1)); then
            twice=$((twice + 1))
        elif ((visits == 1 && rows == 4)); then
            once=$((once + 1))
        else
            never=$((never + 1))
            echo "  not served: booking $id card $card visits=$visits queue_rows=$rows flag=$(sql "select flag from finger_online where id=$id") logged=$(sql "select count(*) from finger_online_non where id > $MAX_NON and no_bpjs='$card'")"
        fi
    done <"$RUN/servable.txt"
    echo "servable bookings: $(wc -l <"$RUN/servable.txt"), checked in once: $once, registered twice: $twice, never served: $never"
    echo "codes issued twice (one code, one service point, one day, two cards): $(sql "select count(*) from (select kode from finger_unit where kode <> '' group by kode, UnitID, substring(TanggalFingger,1,10) having count(distinct NoKartu) > 1) d")"
    echo "half-done left unlogged (queue rows of the chain, no visit): $(sql "$HALF_DONE") (at the start: $HALF_DONE_AT_START)"
    echo "queue rows without a marked booking: $(sql "select count(*) from finger_unit u where u.NamaPasien like '(M-JKN%' and not exists (select 1 from finger_online o where o.no_bpjs=u.NoKartu and o.flag='sudah' and o.tgl_kunjungan=substring(u.TanggalFingger,1,10))")"
    echo "log rows of bookings left half-done (Reqbpjs-7): $(sql "select count(*) from finger_online_non where id > $MAX_NON and keterangan='Reqbpjs-7'")"
    echo "boxes shown: $(cat "$@" | grep -c '^message:' || true)"
    { cat "$@" | grep '^message:' || true; } | sed 's/\tcard=.*//' | sort | uniq -c | sed 's/^/  /' | head -8
}

case "$MODE" in
refused-delete)
    setup
    sql_block "create trigger refuse_history before insert on histories for each row begin
           if NEW.visit_id in (select id from visits where no_kartu='$FIRST_CARD') then
             signal sqlstate '45000' set message_text='histories refused'; end if; end"
    sql_block "create trigger refuse_delete before delete on finger_online_pasien for each row
           signal sqlstate '42000' set message_text='DELETE command denied to user'"
    start_kiosk "$RUN/out1.txt"
    sleep "$SECONDS_TO_RUN"
    stop_kiosk
    echo "first card $FIRST_CARD; first run ${SECONDS_TO_RUN} s:"
    report "$RUN/out1.txt"
    start_kiosk "$RUN/out2.txt" # the daily restart
    sleep 20
    stop_kiosk
    echo "after the daily restart (20 s more):"
    report "$RUN/out1.txt" "$RUN/out2.txt"
    ;;
kill-machine)
    setup
    sql_block "create trigger slow_visit before insert on visits for each row begin
           if NEW.no_kartu='$FIRST_CARD' then do sleep(60); end if; end"
    start_kiosk "$RUN/out1.txt"
    waited="$(wait_for "select count(*) from information_schema.processlist where state='User sleep' and db='$DATABASE'" 60)"
    echo "the visit of $FIRST_CARD was waiting after $waited s; the machine is killed"
    kill -9 "$KIOSK_PID"
    wait "$KIOSK_PID" 2>/dev/null || true
    KIOSK_PID=""
    sql "drop trigger slow_visit"
    echo "left by the killed machine: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") visits=$(visit_count "$FIRST_CARD")"
    start_kiosk "$RUN/out2.txt"
    echo "seconds from the new start to the visit of $FIRST_CARD: $(wait_for "select count(*) from visits where id > $MAX_VISIT and no_kartu='$FIRST_CARD'" "$SECONDS_TO_RUN")"
    sleep "$SECONDS_TO_RUN"
    stop_kiosk
    report "$RUN/out1.txt" "$RUN/out2.txt"
    ;;
kill-between)
    for run in $(seq 1 "$RUNS"); do
        echo "== run $run of $RUNS"
        [[ $run -gt 1 ]] && { "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true; rm -rf "$DATADIR" "$RUN/bin" "$RUN/work" "$RUN/tmp"; }
        setup
        sql_block "create trigger slow_copy before insert on finger_online_pasien for each row begin
               if NEW.no_bpjs='$FIRST_CARD' then do sleep(60); end if; end"
        start_kiosk "$RUN/out$run.txt"
        waited="$(wait_for "select count(*) from information_schema.processlist where state='User sleep' and db='$DATABASE'" 60)"
        echo "the procedure's rows of $FIRST_CARD committed, its copy waiting after $waited s: queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'"); the server is killed"
        kill -9 "$(tr -dc '0-9' <"$DATADIR/mysqld.pid")"
        sleep 2
        "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
        sql "drop trigger slow_copy"
        echo "after the server's restart: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'")"
        echo "seconds from the server's return to the check-in of $FIRST_CARD: $(wait_for "select count(*) from visits where id > $MAX_VISIT and no_kartu='$FIRST_CARD'" "$SECONDS_TO_RUN")"
        # The other bookings, one cycle each.
        sleep "$SECONDS_TO_RUN"
        stop_kiosk
        report "$RUN/out$run.txt"
    done
    ;;
kill-session)
    setup
    SERVED="select count(*) from finger_online where flag='sudah' and status='2' and id in ($(cut -f1 "$RUN/servable.txt" | paste -sd, -))"
    hold_after_chain "$RUN/out1.txt"
    session="$(sql "select id $WAITING limit 1")"
    echo "the chain of $FIRST_CARD was writing after $waited s; $blocked s later the machine's next statement waited: $(sql "select left(replace(info, '\n', ' '), 70) from information_schema.processlist where id=${session:-0}")"
    echo "left at the kill: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") visits=$(visit_count "$FIRST_CARD"); the machine's session $session is killed"
    SERVED_AT_KILL="$(sql "$SERVED")"
    [[ -n "$session" ]] && { sql "kill $session" || true; }
    release_after_chain
    echo "seconds from the kill to the visit of $FIRST_CARD: $(wait_for "select count(*) from visits where id > $MAX_VISIT and no_kartu='$FIRST_CARD'" "$SECONDS_TO_RUN")"
    echo "seconds from the kill to the next booking checked in: $(wait_for "select ($SERVED) > $SERVED_AT_KILL" "$SECONDS_TO_RUN")"
    sleep "$SECONDS_TO_RUN"
    echo "machine still running: $(kill -0 "$KIOSK_PID" 2>/dev/null && echo yes || echo no); connections it holds: $(sql "select count(*) from information_schema.processlist where db='$DATABASE' and id<>connection_id()")"
    stop_kiosk
    report "$RUN/out1.txt"
    ;;
kill-commit | lost-visit-answer)
    setup
    # The statement after which (or at whose COMMIT) the answer is held back,
    # and how long the server stays away.
    RELAY_MARK="insert into finger_online_pasien"; RELAY_AT_COMMIT=1; DOWN_SECONDS=3
    if [[ "$MODE" == lost-visit-answer ]]; then
        DOWN_SECONDS=40
        if [[ "$DELIVERABLE" == Kelvasi_u2_2024 ]]; then
            RELAY_MARK="call spapmsimpus"; RELAY_AT_COMMIT=0
        else
            RELAY_MARK="insert into visits"
        fi
    fi
    RELAY_PORT=$((PORT + 1))
    sed -i "s/^Port=.*/Port=$RELAY_PORT/" "$RUN/bin/koneksi.jjk"
    # The relay: bytes both ways; on the connection that sent the marked
    # statement of the first booking, the answer to it (or to the next
    # COMMIT) is held back, the server killed, and the link dropped.
    python3 - "$RELAY_PORT" "$PORT" "$FIRST_CARD" "$DATADIR/mysqld.pid" "$RUN/relay.txt" "$RELAY_MARK" "$RELAY_AT_COMMIT" <<'PY' &
import os, signal, socket, sys, threading, time
listen_port, server_port, card, pid_file, log = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3].encode(), sys.argv[4], sys.argv[5]
mark, at_commit = sys.argv[6].encode(), sys.argv[7] == "1"
done = threading.Event()
def note(text):
    with open(log, "a") as f:
        f.write("%.3f %s\n" % (time.time(), text))
def serve(client):
    try:
        server = socket.create_connection(("127.0.0.1", server_port))
    except OSError:
        client.close()
        return
    state = {"copy": False, "commit": False}
    def close_both():
        for end in (server, client):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
    def up():
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                low = data.lower()
                if os.environ.get("RELAY_DEBUG") and b"finger_online_pasien" in low:
                    note("query: %r" % data[:160])
                if not done.is_set():
                    if mark in low and card in data:
                        state["copy"] = True
                        state["commit"] = not at_commit
                    elif state["copy"] and b"\x03commit" in low:
                        state["commit"] = True
                server.sendall(data)
        except OSError:
            pass
        close_both()
    def down():
        try:
            while True:
                data = server.recv(65536)
                if not data:
                    break
                if state["commit"] and not done.is_set():
                    done.set()
                    os.kill(int(open(pid_file).read().strip()), signal.SIGKILL)
                    note("answered by the server, answer held back, server killed")
                    break
                client.sendall(data)
        except OSError:
            pass
        close_both()
    threading.Thread(target=up, daemon=True).start()
    threading.Thread(target=down, daemon=True).start()
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", listen_port))
listener.listen(16)
while True:
    client, _ = listener.accept()
    serve(client)
PY
    RELAY_PID=$!
    for _ in $(seq 1 50); do ss -ltnH "( sport = :$RELAY_PORT )" | grep -q . && break; sleep 0.1; done
    start_kiosk "$RUN/out1.txt"
    held="$(for _ in $(seq 1 300); do grep -q "server killed" "$RUN/relay.txt" 2>/dev/null && { echo yes; break; }; sleep 0.2; done)"
    if [[ "$held" != yes ]]; then
        echo "the first booking's COMMIT was not seen within 60 s"
        head -5 "$RUN/relay.txt" 2>/dev/null || true
    else
        grep -v "query:" "$RUN/relay.txt" | cut -d' ' -f2-
        sleep "$DOWN_SECONDS"
        "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
        echo "the server started again after $DOWN_SECONDS s"
        SERVED_BACK="$(sql "select count(*) from finger_online where flag='sudah' and status='2'")"
        echo "after the server's restart, $FIRST_CARD: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") copies=$(sql "select count(*) from finger_online_pasien where no_bpjs='$FIRST_CARD'")"
        echo "seconds from the server's return to the visit of $FIRST_CARD: $(wait_for "select count(*) from visits where id > $MAX_VISIT and no_kartu='$FIRST_CARD'" "$SECONDS_TO_RUN")"
        echo "seconds from the server's return to the next booking checked in: $(wait_for "select count(*) > $SERVED_BACK from finger_online where flag='sudah' and status='2'" "$SECONDS_TO_RUN")"
        sleep "$SECONDS_TO_RUN"
        echo "$FIRST_CARD at the end: visits=$(visit_count "$FIRST_CARD") expenses=$(sql "select count(*) from expenses e join visits v on v.id=e.visit_id where v.id > $MAX_VISIT and v.no_kartu='$FIRST_CARD'") insurer_registrations=$(sql "select count(*) from bpjs_registrations b join visits v on v.id=b.visit_id where v.id > $MAX_VISIT and v.no_kartu='$FIRST_CARD'") codes=$(sql "select ifnull(group_concat(distinct kode),'') from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'")"
    fi
    stop_kiosk
    kill "$RELAY_PID" 2>/dev/null || true
    wait "$RELAY_PID" 2>/dev/null || true
    echo "boxes naming a lost link while the machine held $FIRST_CARD: $(grep -cE "^message:.*(Lost connection|gone away|connect to).*card=$FIRST_CARD\$" "$RUN/out1.txt" || true)"
    { grep -E "^message:.*card=$FIRST_CARD\$" "$RUN/out1.txt" || true; } | sed 's/\tcard=.*//' | sort | uniq -c | cut -c1-170 | sed 's/^/  /' | head -5
    report "$RUN/out1.txt"
    ;;
freeze-beside)
    setup
    mkdir -p "$RUN/bin2" "$RUN/work2"
    cp "$EXE" "$RUN/bin2/"
    cp "$RUN/work/noted sederhana.txt" "$RUN/work2/"
    write_kiosk_settings "$RUN/bin2" "$PORT" "$DATABASE"
    # The first booking's chain waits in its desk row's insert (machine A).
    sql_block "create trigger slow_chain before insert on finger_unit for each row begin
           if NEW.NoKartu='$FIRST_CARD' and NEW.UnitID='Pendaftaran' then do sleep(3); end if; end"
    start_kiosk "$RUN/out1.txt"
    A_PID="$KIOSK_PID"
    waited="$(wait_for "select count(*) from information_schema.processlist where state='User sleep' and db='$DATABASE'" 60)"
    A_SESSION="$(sql "select id from information_schema.processlist where state='User sleep' and db='$DATABASE' limit 1")"
    start_kiosk "$RUN/out2.txt" 2 # machine B, once A holds the first booking
    OTHER_PID="$KIOSK_PID"
    KIOSK_PID="$A_PID"
    # Granted when A's chain commits; A's next read of the table waits behind it.
    sql "lock tables bpjs_polyclinics_puskesmas write; select sleep(120) as kiosk_locker" >/dev/null 2>&1 &
    LOCKER_PID=$!
    wait_for "select count(*) from information_schema.processlist where id=${A_SESSION:-0} and state like 'Waiting for table metadata lock%'" 30 >/dev/null
    kill -STOP "$A_PID"
    FROZEN_MS=$(now_ms)
    CODE_AT_FREEZE="$(sql "select ifnull(group_concat(distinct kode),'') from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'")"
    echo "machine A's chain of $FIRST_CARD was writing after $waited s; A frozen after its chain: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") code=$CODE_AT_FREEZE visits=$(visit_count "$FIRST_CARD")"
    sql "kill $(sql "select id from information_schema.processlist where info like '%as kiosk_locker%' and id<>connection_id() limit 1")" || true
    wait "$LOCKER_PID" 2>/dev/null || true
    sql "drop trigger slow_chain"
    echo "seconds from the freeze to the visit of $FIRST_CARD: $(wait_for "select count(*) from visits where id > $MAX_VISIT and no_kartu='$FIRST_CARD'" 60)"
    while (($(now_ms) - FROZEN_MS < 60000)); do sleep 0.2; done
    kill -CONT "$A_PID"
    echo "machine A thawed after 60 s"
    sleep "$SECONDS_TO_RUN"
    echo "$FIRST_CARD at the end: visits=$(visit_count "$FIRST_CARD") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") codes=$(sql "select ifnull(group_concat(distinct kode),'') from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") (at the freeze: $CODE_AT_FREEZE) flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan>=curdate() limit 1")"
    stop_kiosk
    report "$RUN/out1.txt" "$RUN/out2.txt"
    ;;
die-after-chain)
    setup
    # The first booking's day and clinic, and a desk visit of its patient that
    # day at another clinic.
    read -r BOOKED_DAY BOOKED_UNIT <<<"$(sql "select o.tgl_kunjungan, m.kdPoliAntrian from finger_online o
          join bpjs_polyclinics_puskesmas m on m.kddoktermjkn = o.kodedoktermjkn
         where o.no_bpjs = '$FIRST_CARD' and o.flag = 'Belum' and o.status = '2' order by o.tgl_kunjungan, o.id limit 1")"
    OTHER_UNIT="$(sql "select id from units where aktif = 1 and id <> '$BOOKED_UNIT' order by id limit 1")"
    sql "insert into visits (patient_id, tanggal, unit_id, no_kartu, bpjs_polyclinic_kdPoli)
         select p.id, '$BOOKED_DAY', $OTHER_UNIT, p.no_kartu,
                (select kdpoli_bpjs from bpjs_polyclinics_puskesmas where kdPoliAntrian = $OTHER_UNIT limit 1)
           from patients p where p.no_kartu = '$FIRST_CARD' order by p.id limit 1"
    DESK_VISIT="$(sql "select max(id) from visits")"
    MAX_VISIT="$DESK_VISIT" # the visits the run writes come after the desk's
    AT_BOOKED="from visits v where v.id > $DESK_VISIT and v.no_kartu = '$FIRST_CARD' and v.tanggal = '$BOOKED_DAY' and v.unit_id = $BOOKED_UNIT"
    # As kill-session, the machine stopped right after its chain's commit.
    hold_after_chain "$RUN/out1.txt"
    kill -STOP "$KIOSK_PID"
    sleep 2
    kill -9 "$KIOSK_PID"
    wait "$KIOSK_PID" 2>/dev/null || true
    KIOSK_PID=""
    release_after_chain
    echo "the chain of $FIRST_CARD (visit day $BOOKED_DAY, clinic $BOOKED_UNIT, desk visit at clinic $OTHER_UNIT) was writing after $waited s; the machine was frozen after its chain and killed: flag=$(sql "select flag from finger_online where no_bpjs='$FIRST_CARD' and tgl_kunjungan='$BOOKED_DAY' limit 1") queue_rows=$(sql "select count(*) from finger_unit where NoKartu='$FIRST_CARD' and NamaPasien like '(M-JKN%'") visits_at_its_clinic=$(sql "select count(*) $AT_BOOKED")"
    start_kiosk "$RUN/out2.txt"
    echo "seconds from the new start to the visit of $FIRST_CARD at its clinic: $(wait_for "select count(*) $AT_BOOKED" 60)"
    sleep "$SECONDS_TO_RUN"
    stop_kiosk
    echo "$FIRST_CARD at the end: visits at its clinic=$(sql "select count(*) $AT_BOOKED") fee rows=$(sql "select count(*) from expenses e join visits v on v.id = e.visit_id where v.id > $DESK_VISIT and v.no_kartu = '$FIRST_CARD' and v.unit_id = $BOOKED_UNIT") insurer rows=$(sql "select count(*) from bpjs_registrations b join visits v on v.id = b.visit_id where v.id > $DESK_VISIT and v.no_kartu = '$FIRST_CARD' and v.unit_id = $BOOKED_UNIT") desk visit kept=$(sql "select count(*) from visits where id = $DESK_VISIT and unit_id = $OTHER_UNIT") log rows=$(sql "select count(*) from finger_online_non where id > $MAX_NON and no_bpjs = '$FIRST_CARD'")"
    report "$RUN/out1.txt" "$RUN/out2.txt"
    ;;
start-before-server)
    setup
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null
    start_kiosk "$RUN/out1.txt"
    sleep 15
    "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
    echo "$(basename "$EXE") started with the server down; server started 15 s later; program running then: $(kill -0 "$KIOSK_PID" 2>/dev/null && echo yes || echo no)"
    echo "seconds from the server's start to the first check-in: $(wait_for "select count(*) from visits where id > $MAX_VISIT" "$SECONDS_TO_RUN")"
    sleep "$SECONDS_TO_RUN"
    echo "program running at the end: $(kill -0 "$KIOSK_PID" 2>/dev/null && echo yes || echo no); its sessions on the server: $(sql "select count(*) from information_schema.processlist where db='$DATABASE' and id<>connection_id()")"
    stop_kiosk
    [[ -s "$RUN/out1.txt" ]] && { echo "program output:"; head -5 "$RUN/out1.txt" | cut -c1-160 | sed 's/^/  /'; }
    report "$RUN/out1.txt"
    ;;
esac
