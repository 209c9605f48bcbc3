#!/usr/bin/env bash
# Several self-service machines on one database, as sites run them: each is a
# whole machine program (its own folder, settings file and single-instance
# guard) under Qt's offscreen platform, a desk calls the machines' clinic
# tickets beside them, and the database server is killed and started again
# while nobody is at the machines. Reports what the run wrote for each booking.
#
#   bench/kiosk_machines.sh <port> <machines> [bookings] [edition] [program]
#
#   machines  number of machine programs on the one database (2, 4 ...)
#   bookings  pending mobile bookings of card holders, today and tomorrow,
#             spread over four clinics of both kinds (default 48)
#   edition   Kelvasi_u1_2024 (default) or Kelvasi_u2_2024 (or u1, u2, as the other
#             kiosk scripts take it)
#   program   "real": the edition's executable, whose message boxes wait for a
#             person who never comes (default); "confirming": build/bench/bench_kiosk,
#             the same program with every box confirmed at once
#
# Environment: KILL_AT seconds after the start when the server is killed (-9;
# default 20, 0: no kill), DOWN_SECONDS it stays down (default 5), RUN_LIMIT
# seconds to wait for every booking to be served (default 240), DESK_EVERY
# seconds between the desk's calls (default 2), KILL_MACHINE_AT seconds after
# the start when machine 1 is killed (-9) and started again (default 0: never),
# ARRIVE_EVERY seconds between two bookings becoming pending, one by one in
# booking order, as the booking service puts them in while the machines wait
# (default 0: all pending at the start), BUILD the build folder.
# FREEZE=1: the machine that registers a chosen booking of today is frozen
# (SIGSTOP) inside its chain, while it holds the day's numbering lock, and let
# go on (SIGCONT) FREEZE_SECONDS later (default 90); meanwhile DESKS
# registering desks (default 2) press "Simpan" every second: a press takes the
# day's numbering lock as a desk's save does (waiting up to 10 s) and writes a
# walk-in's desk row. Prints the presses that failed while the machine was
# frozen, the seconds until a press worked again, and what the other machines
# checked in meanwhile.
# With KILL_AT and the confirming program, the boxes of a lost session are
# counted, and among them those shown while the machine held a booking whose
# chain had committed before the kill and whose visit was not yet written
# (told as failed while its rows were written whole).
#
# Example (the lead's re-run on the merged code, from the repository root):
#   DESK_BUILD_JOBS=3 bash scripts/build.sh
#   bench/kiosk_machines.sh 3431 2                         # 2 u1 machines
#   bench/kiosk_machines.sh 3431 4 48 Kelvasi_u2_2024      # 4 u2 machines
#   KILL_AT=0 bench/kiosk_machines.sh 3431 4 48 Kelvasi_u1_2024 confirming
#   KILL_AT=0 FREEZE=1 bench/kiosk_machines.sh 3431 3 48 Kelvasi_u1_2024 confirming
#   bench/kiosk_machines.sh 3431 8 48 Kelvasi_u2_2024 confirming   # lost commits at the kill
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/kiosk_common.sh
source "$ROOT/bench/kiosk_common.sh"
PORT="${1:?port}"
MACHINES="${2:?number of machines}"
BOOKINGS="${3:-48}"
EDITION="${4:-Kelvasi_u1_2024}"
PROGRAM="${5:-real}"
KILL_AT="${KILL_AT:-20}"
DOWN_SECONDS="${DOWN_SECONDS:-5}"
RUN_LIMIT="${RUN_LIMIT:-240}"
DESK_EVERY="${DESK_EVERY:-2}"
KILL_MACHINE_AT="${KILL_MACHINE_AT:-0}"
ARRIVE_EVERY="${ARRIVE_EVERY:-0}"
BUILD="${BUILD:-$ROOT/build}"
FREEZE="${FREEZE:-0}"
FREEZE_SECONDS="${FREEZE_SECONDS:-90}"
DESKS="${DESKS:-$([[ "$FREEZE" == 1 ]] && echo 2 || echo 0)}"
case "$EDITION" in
u1 | u2) EDITION="Kelvasi_${EDITION}_2024" ;;
Kelvasi_u1_2024 | Kelvasi_u2_2024) ;;
*) echo "unknown edition $EDITION (known: Kelvasi_u1_2024, Kelvasi_u2_2024, u1, u2)" >&2; exit 2 ;;
esac
case "$PROGRAM" in
real) EXE="$BUILD/bin/$EDITION/$EDITION" ;;
confirming) EXE="$BUILD/bench/bench_kiosk" ;;
*) echo "unknown program $PROGRAM (known: real, confirming)" >&2; exit 2 ;;
esac
[[ -x "$EXE" ]] || { echo "no executable $EXE" >&2; exit 2; }

export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
RUN="$(mktemp -d /tmp/kiosk-machines.XXXXXX)"
DATADIR="$RUN/db"
DATABASE=kiosk_demo
PIDS=()
DESK_PID=""
cleanup() {
    local pid
    for pid in "${PIDS[@]}" $DESK_PID; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}" $DESK_PID; do
        wait "$pid" 2>/dev/null || true
    done
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true
    rm -rf "$RUN"
}
trap cleanup EXIT

mkdir -p "$DATADIR"
"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
"$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo >/dev/null
sql() {
    MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$PORT" \
        --user=root --database="$DATABASE" --batch --skip-column-names -e "$1"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The demo's own pending bookings are set aside; the run's bookings belong to
# new card holders without a queue entry, for today and tomorrow, at two sick
# and two healthy-visit clinics whose counters exist.
sql "update finger_online set flag='sudah' where flag='Belum'"
sql "insert into patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, no_kartu, no_hp)
     select concat('9', lpad(n, 5, '0')), concat('PASIEN MESIN ', n), 'Jl. Uji', '1980-01-01' + interval n day,
            concat('KK ', n), 1 + n % 2, 2 + n % 2, concat('88', lpad(n, 11, '0')), '0812'
       from (select row_number() over () as n from information_schema.columns limit $BOOKINGS) x"
sql "insert into finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status,
       antrian, flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
     select p.id, p.no_kartu, p.nama, p.no_hp, curdate() - interval 1 day, curdate() + interval (x.n % 2) day,
            m.kdpoli_bpjs, bp.nmPoli, '2', lpad(x.n, 3, '0'), 'Belum', '', 'Booking Mobile JKN', '1', '0', '',
            m.kddoktermjkn
       from (select row_number() over () as n from information_schema.columns limit $BOOKINGS) x
       join patients p on p.id = concat('9', lpad(x.n, 5, '0'))
       join bpjs_polyclinics_puskesmas m
         on m.nmpoli = elt(1 + x.n % 4, 'POLI UMUM', 'POLI KIA', 'POLI LANSIA', 'POLI KB')
       join bpjs_polyclinics bp on bp.kdPoli = m.kdpoli_bpjs
      order by x.n"
sql "select id, no_bpjs, tgl_kunjungan, poli from finger_online where flag='Belum' and status='2' order by id" \
    >"$RUN/pending.txt"
PENDING_IDS="$(cut -f1 "$RUN/pending.txt" | paste -sd, -)"
# Bookings still to arrive wait under a flag the machines do not take.
[[ "$ARRIVE_EVERY" != 0 ]] && sql "update finger_online set flag='Datang' where id in ($PENDING_IDS)"
CARDS="select no_bpjs from finger_online where id in ($PENDING_IDS)"
served() { sql "select count(*) from finger_online where id in ($PENDING_IDS) and flag='sudah'" 2>/dev/null; }
# Codes of a clinic's day held by more than one card (the demo's own rows included).
codes_twice() {
    sql "select count(*) from (select UnitID, substring(TanggalFingger,1,10), kode from finger_unit
           where TanggalFingger >= curdate() and UnitID not in ('Pendaftaran','Obat','Kasir')
           group by 1, 2, 3 having count(distinct NoKartu) > 1) d"
}
CODES_TWICE_BEFORE="$(codes_twice)"
if [[ "$FREEZE" == 1 ]]; then
    # The booking whose machine is frozen: the fifth of today's; its desk row's
    # insert waits 3 s in the server, so that the machine is found in its chain.
    FROZEN_CARD="$(sql "select no_bpjs from finger_online where id in ($PENDING_IDS) and tgl_kunjungan=curdate()
                         order by id limit 4, 1")"
    sql_block "create trigger slow_chain before insert on finger_unit for each row begin
           if NEW.NoKartu='$FROZEN_CARD' and NEW.UnitID='Pendaftaran' then do sleep(3); end if; end"
fi

start_machine() { # <number>: in its own folder, on the run's database
    local m="$1" args=()
    [[ "$PROGRAM" == confirming ]] && args=("$EDITION" $((RUN_LIMIT + KILL_AT + 120)))
    (cd "$RUN/m$m/work" && TMPDIR="$RUN/m$m/tmp" QT_QPA_PLATFORM=offscreen \
        exec "$RUN/m$m/bin/$(basename "$EXE")" "${args[@]}" >>"$RUN/m$m/out.txt" 2>&1) &
    PIDS[m - 1]=$!
}
for m in $(seq 1 "$MACHINES"); do
    mkdir -p "$RUN/m$m/bin" "$RUN/m$m/work" "$RUN/m$m/tmp"
    cp "$EXE" "$RUN/m$m/bin/"
    write_kiosk_settings "$RUN/m$m/bin" "$PORT" "$DATABASE"
    printf 'Catatan petugas:\n- Mesin anjungan %s.\n' "$m" >"$RUN/m$m/work/noted sederhana.txt"
    start_machine "$m"
done

# The desk: calls the oldest waiting clinic ticket of the machines' bookings
# of today, as a counter's call marks it and writes its call record.
desk() {
    while true; do
        sleep "$DESK_EVERY"
        sql "start transaction;
             select id, kode, UnitID, NoUrut into @id, @kode, @unit, @nourut from finger_unit
              where TanggalFingger >= curdate() and TanggalFingger < curdate() + interval 1 day
                and status='Belum' and UnitID not in ('Pendaftaran','Obat','Kasir') and NoKartu in ($CARDS)
              order by id limit 1 for update;
             update finger_unit set status='Sudah' where id=@id;
             insert into finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at)
               select curdate(), @nourut, '1', 'Sudah', @kode, @unit, curtime() from dual where @id is not null;
             commit;" >/dev/null 2>&1 || true
    done
}
desk &
DESK_PID=$!
# A registering desk: each press takes the day's numbering lock as a desk's
# save does (10 s at most) and writes a walk-in's desk row under it; logs
# "<start ms> <end ms> <1 saved | 0 refused>".
registering_desk() { # <log>
    while true; do
        local started result
        started=$(now_ms)
        result="$(sql "set @n = left(concat('queue-numbering', ':', date_format(curdate(), '%Y-%m-%d'), ':',
                                           left(sha1(ifnull(database(), '')), 16)), 64);
                       select get_lock(@n, 10) into @got;
                       select ifnull(max(NoUrut), 0) + 1 into @no from finger_unit
                        where UnitID = 'Pendaftaran' and TanggalFingger like concat(curdate(), '%');
                       insert into finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, status, NoUrut,
                                                NamaPasien, NoKartu)
                         select curdate(), 'Pendaftaran', 'Pendaftaran', 'POLI UMUM', 'Belum', @no, 'LOKET', ''
                           from dual where @got = 1;
                       do release_lock(@n);
                       select ifnull(@got, 0);" 2>/dev/null || echo 0)"
        echo "$started $(now_ms) $result" >>"$1"
        sleep 1
    done
}
for d in $(seq 1 "$DESKS"); do
    registering_desk "$RUN/desk$d.txt" &
    DESK_PID="$DESK_PID $!"
done
if [[ "$ARRIVE_EVERY" != 0 ]]; then
    # The booking service: the next booking becomes pending (retried while the server is down).
    (while sleep "$ARRIVE_EVERY"; do
        sql "update finger_online set flag='Belum' where id in ($PENDING_IDS) and flag='Datang' order by id
             limit 1" >/dev/null 2>&1 || true
    done) &
    DESK_PID="$DESK_PID $!"
fi

START_MS=$(now_ms)
BACK_MS=""
NEXT_MS=""
SERVED_AT_KILL=""
MACHINE_KILLED=""
FROZEN_PID=""
FROZEN_MS=""
THAWED_MS=""
# The machine program whose session has the id: by the session's client port.
pid_of_session() { # <connection id>
    local port
    port="$(sql "select substring_index(host, ':', -1) from information_schema.processlist where id=$1")"
    [[ -n "$port" ]] || return 0
    ss -tnpH "( sport = :$port )" | grep -o 'pid=[0-9]*' | head -1 | cut -d= -f2
}
today_served() { sql "select count(*) from finger_online where id in ($PENDING_IDS) and flag='sudah' and tgl_kunjungan=curdate()"; }
while true; do
    sleep 0.5
    elapsed=$(($(now_ms) - START_MS))
    if [[ "$FREEZE" == 1 && -z "$FROZEN_MS" ]]; then
        session="$(sql "select id from information_schema.processlist where state='User sleep' and db='$DATABASE' limit 1")"
        if [[ -n "$session" ]]; then
            FROZEN_PID="$(pid_of_session "$session")"
            if [[ -n "$FROZEN_PID" ]]; then
                kill -STOP "$FROZEN_PID"
                FROZEN_MS=$(now_ms)
                FROZEN_HOLDS="$(sql "select count(*) from information_schema.processlist where id=$session and
                    id = is_used_lock(left(concat('queue-numbering', ':', date_format(curdate(), '%Y-%m-%d'), ':',
                                                  left(sha1(ifnull(database(), '')), 16)), 64))")"
                SERVED_AT_FREEZE="$(served)/$(today_served)"
            fi
        fi
    fi
    if [[ -n "$FROZEN_MS" && -z "$THAWED_MS" && $(($(now_ms) - FROZEN_MS)) -ge $((FREEZE_SECONDS * 1000)) ]]; then
        SERVED_AT_THAW="$(served)/$(today_served)"
        kill -CONT "$FROZEN_PID"
        THAWED_MS=$(now_ms)
        # Not before: its wait for the frozen transaction would hold every other session's statements.
        sql "drop trigger slow_chain"
    fi
    if [[ "$KILL_MACHINE_AT" != 0 && -z "$MACHINE_KILLED" && $elapsed -ge $((KILL_MACHINE_AT * 1000)) ]]; then
        MACHINE_KILLED="$(served) served, $(sql "select concat(count(*), ' pending with queue rows') from finger_online o where o.id in ($PENDING_IDS) and o.flag<>'sudah' and exists (select 1 from finger_unit u where u.NoKartu=o.no_bpjs)")"
        kill -9 "${PIDS[0]}"
        wait "${PIDS[0]}" 2>/dev/null || true
        start_machine 1
    fi
    if [[ "$KILL_AT" != 0 && -z "$BACK_MS" && $elapsed -ge $((KILL_AT * 1000)) ]]; then
        SERVED_AT_KILL="$(served)"
        KILL_SERVER_TIME="$(sql "select now()")"
        MAX_VISIT_AT_KILL="$(sql "select ifnull(max(id), 0) from visits")"
        kill -9 "$(tr -dc '0-9' <"$DATADIR/mysqld.pid")"
        sleep "$DOWN_SECONDS"
        "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
        BACK_MS=$(now_ms)
        SERVED_AT_BACK="$(served)"
        continue
    fi
    count="$(served || echo "")"
    if [[ -n "$BACK_MS" && -z "$NEXT_MS" && -n "$count" && "$count" -gt "$SERVED_AT_BACK" ]]; then
        NEXT_MS=$(now_ms)
    fi
    [[ "$count" == "$BOOKINGS" ]] && { [[ "$KILL_AT" == 0 || -n "$BACK_MS" ]] && [[ "$FREEZE" == 0 || -n "$THAWED_MS" ]] && break; }
    ((elapsed > RUN_LIMIT * 1000)) && break
done
END_MS=$(now_ms)
sleep 3 # the visits of the last check-ins
for pid in "${PIDS[@]}"; do
    kill -0 "$pid" 2>/dev/null || echo "machine pid $pid ended by itself"
done

echo "machines: $MACHINES x $(basename "$EXE") ($EDITION), bookings: $BOOKINGS$([[ "$ARRIVE_EVERY" != 0 ]] && echo ", one arriving every $ARRIVE_EVERY s"), desk calling every ${DESK_EVERY} s"
echo "run: $(((END_MS - START_MS) / 1000)) s (limit $RUN_LIMIT s)"
[[ -n "$MACHINE_KILLED" ]] && echo "machine 1 killed and started again at ${KILL_MACHINE_AT} s (bookings then: $MACHINE_KILLED)"
if [[ "$KILL_AT" != 0 ]]; then
    echo "server killed at ${KILL_AT} s (bookings served by then: $SERVED_AT_KILL), down ${DOWN_SECONDS} s"
    if [[ -n "$NEXT_MS" ]]; then
        echo "time from the server's return to the next check-in: $(((NEXT_MS - BACK_MS) / 1000)).$(((NEXT_MS - BACK_MS) % 1000 / 100)) s"
    else
        echo "time from the server's return to the next check-in: none within the run"
    fi
fi
if [[ "$FREEZE" == 1 ]]; then
    if [[ -z "$FROZEN_MS" ]]; then
        echo "no machine was found in the chain of $FROZEN_CARD: nothing frozen"
    else
        echo "machine pid $FROZEN_PID frozen in the chain of $FROZEN_CARD ($([[ "$FROZEN_HOLDS" == 1 ]] && echo "holding" || echo "not holding") today's numbering lock) for ${FREEZE_SECONDS} s; bookings served (all/today) at the freeze: $SERVED_AT_FREEZE, at the thaw: ${SERVED_AT_THAW:-?}"
        cat "$RUN"/desk*.txt 2>/dev/null | awk -v f="$FROZEN_MS" -v t="${THAWED_MS:-0}" '
            $2 > f && $1 < t { during++; if ($3 != 1) failed++; else if (!first || $2 < first) first = $2 }
            $1 >= t && $3 == 1 && (!after || $2 < after) { after = $2 }
            $1 >= t { later++; if ($3 != 1) laterfailed++ }
            END {
                printf "desk presses while the machine was frozen: %d, failed: %d\n", during, failed
                if (first) printf "seconds from the freeze to the first press that worked: %.1f\n", (first - f) / 1000
                else printf "seconds from the freeze to the first press that worked: none while frozen; %.1f after the thaw\n", after ? (after - t) / 1000 : -1
                printf "desk presses after the thaw: %d, failed: %d\n", later, laterfailed
            }'
    fi
fi
if [[ -n "${KILL_SERVER_TIME:-}" && "$PROGRAM" == confirming ]]; then
    # A box tells the card its machine held. The booking was in its cycle with
    # its rows written whole at the kill when its chain's log row is older than
    # the kill and its visit younger (or missing).
    lost=0 whole=0 chain=0
    while IFS=$'\t' read -r text card; do
        card="${card#card=}"
        lost=$((lost + 1))
        written="$(sql "select count(*) from finger_laporan l join patients p on p.id = l.idpasien
                         where p.no_kartu = '$card' and l.nama = 'Daftar' and l.test like 'M-JKN%'
                           and l.tanggal <= '$KILL_SERVER_TIME'
                           and not exists (select 1 from visits v where v.no_kartu = p.no_kartu
                                            and v.id <= $MAX_VISIT_AT_KILL)")"
        if [[ "$written" != 0 ]]; then
            whole=$((whole + 1))
            [[ "$text" == *btn_bpjs* ]] && chain=$((chain + 1))
        fi
    done < <(cat "$RUN"/m*/out.txt | grep -E '^message:.*(Lost connection|gone away)' || true)
    echo "boxes of a lost session (Lost connection, gone away): $lost; for a booking in its cycle whose chain had committed before the kill: $whole, of them the chain's own failure box (btn_bpjs): $chain"
fi
REGISTRATIONS="select o.id, o.flag, o.no_bpjs,
      (select count(*) from finger_unit u where u.NoKartu = o.no_bpjs and u.NamaPasien like '(M-JKN%'
          and u.TanggalFingger like concat(o.tgl_kunjungan, '%')) as rows_,
      (select count(distinct u.kode) from finger_unit u where u.NoKartu = o.no_bpjs
          and u.NamaPasien like '(M-JKN%') as codes,
      (select count(*) from finger_online_pasien c where c.no_bpjs = o.no_bpjs) as copies,
      (select count(*) from visits v where v.no_kartu = o.no_bpjs) as visits
    from finger_online o where o.id in ($PENDING_IDS)"
sql "$REGISTRATIONS" >"$RUN/result.txt"
awk -F'\t' '
    $2 == "sudah" && $4 == 4 && $5 == 1 && $6 == 1 && $7 == 1 { once++ }
    $4 > 4 || $5 > 1 || $6 > 1 || $7 > 1 { twice++ }
    $2 != "sudah" { never++ }
    $2 == "sudah" && $7 == 0 { novisit++ }
    $2 != "sudah" && ($4 > 0 || $6 > 0 || $7 > 0) { half++ }
    END {
        printf "bookings checked in once (4 queue rows, 1 code, 1 copy, 1 visit): %d of %d\n", once, NR
        printf "registered twice (more rows, codes, copies or visits): %d\n", twice
        printf "servable bookings never served: %d\n", never
        printf "marked done without a visit: %d; pending with rows, copy or visit: %d\n", novisit, half
    }' "$RUN/result.txt"
echo "codes issued twice (a clinic day code held by two cards): $(($(codes_twice) - CODES_TWICE_BEFORE))"
echo "log rows of the run's bookings (finger_online_non): $(sql "select count(*) from finger_online_non where no_bpjs in ($CARDS)")"
echo "  by kind: $(sql "select ifnull(group_concat(concat(keterangan, '=', c) separator ', '), 'none') from (select keterangan, count(*) c from finger_online_non where no_bpjs in ($CARDS) group by keterangan) d"); Reqbpjs-5 rows for bookings registered (marked done): $(sql "select count(*) from finger_online_non n where n.keterangan='Reqbpjs-5' and n.no_bpjs in (select no_bpjs from finger_online where id in ($PENDING_IDS) and flag='sudah')")"
for m in $(seq 1 "$MACHINES"); do
    if [[ "$PROGRAM" == confirming ]]; then
        echo "machine $m: boxes confirmed: $(grep -c '^message:' "$RUN/m$m/out.txt" || true)"
        { grep '^message:' "$RUN/m$m/out.txt" || true; } | sed 's/\tcard=.*//' | cut -c1-150 | sort | uniq -c | sort -rn | head -4 |
            sed 's/^/    /'
    else
        echo "machine $m: check-ins it logged: $(sql "select count(*) from finger_laporan where test like 'M-JKN%' and idpasien like '9%'" 2>/dev/null) (all machines)"
        break
    fi
done
