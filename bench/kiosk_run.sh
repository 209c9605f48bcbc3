#!/usr/bin/env bash
# Runs a whole self-service machine executable against a throwaway demo
# database under Qt's offscreen platform and reports what it did:
#
#   bench/kiosk_run.sh idle    <port> [seconds] [executable]
#       no pending bookings; prints the CPU time of each thread over the run
#   bench/kiosk_run.sh checkin <port> [seconds] [executable]
#       the demo's pending mobile bookings plus more valid ones and bookings
#       the machine cannot serve; prints per booking what was written
#   bench/kiosk_run.sh outage  <port> [seconds] [executable]
#       the bookings of checkin, held back while the server is killed under the
#       running machine and started again 15 s later with nobody pressing OK
#       on its boxes; then released: prints the time from the server's return
#       to the first check-in, and per booking what was written
#
# The executable defaults to build/bin/Kelvasi_u1_2024/Kelvasi_u1_2024. It runs
# from a copy in a temporary folder (its settings file lies beside it), with a
# private temporary folder so that its single-instance guard meets no other run.
# A message box of the program waits for a person and holds the check-in
# meanwhile; build/bench/bench_kiosk is the same program with every message
# box confirmed at once (its messages are printed). Registrations broken
# halfway (a refused take-back, a killed machine or server): bench/kiosk_faults.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/kiosk_common.sh
source "$ROOT/bench/kiosk_common.sh"
MODE="${1:?mode: idle or checkin}"
PORT="${2:?port}"
SECONDS_TO_RUN="${3:-60}"
EXE="${4:-$ROOT/build/bin/Kelvasi_u1_2024/Kelvasi_u1_2024}"
[[ "$MODE" == idle || "$MODE" == checkin || "$MODE" == outage ]] || { echo "unknown mode $MODE" >&2; exit 2; }
OUTAGE_S=15
[[ -x "$EXE" ]] || { echo "no executable $EXE" >&2; exit 2; }

export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
RUN="$(mktemp -d /tmp/kiosk-run.XXXXXX)"
DATADIR="$RUN/db"
DATABASE=kiosk_demo
KIOSK_PID=""
cleanup() {
    [[ -n "$KIOSK_PID" ]] && kill "$KIOSK_PID" 2>/dev/null && wait "$KIOSK_PID" 2>/dev/null || true
    "$ROOT/scripts/mariadb.sh" stop "$DATADIR" >/dev/null 2>&1 || true
    rm -rf "$RUN"
}
trap cleanup EXIT

mkdir -p "$DATADIR" "$RUN/bin" "$RUN/work" "$RUN/tmp"
"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
"$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo >/dev/null
sql() {
    MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$PORT" \
        --user=root --database="$DATABASE" --batch --skip-column-names -e "$1"
}

if [[ "$MODE" == idle ]]; then
    sql "update finger_online set flag='sudah' where flag='Belum' and status='2'"
else
    # Two more valid bookings for today (a sick and a healthy-visit clinic) for
    # card holders without a queue entry today, and bookings the machine
    # cannot serve: one dated yesterday (the earliest, taken first) and one for
    # a clinic whose mapping has no counter kind.
    sql "insert into finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli,
           status, antrian, flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
         select p.id, p.no_kartu, p.nama, p.no_hp, curdate() - interval 1 day, curdate() + interval x.hari day,
                m.kdpoli_bpjs, bp.nmPoli, '2', x.antrian, 'Belum', '', 'Booking Mobile JKN', '1', '0', '', m.kddoktermjkn
           from (select 0 as n, 'POLI LANSIA' as poli, 0 as hari, '020' as antrian
                 union all select 1, 'POLI KIA', 0, '021'
                 union all select 2, 'POLI UMUM', -1, '022'
                 union all select 3, 'IMUNISASI', 0, '023') x
           join (select id, no_kartu, nama, no_hp, row_number() over (order by id desc) - 1 as n from patients
                  where no_kartu is not null and no_kartu <> '' and no_kartu <> '0' and tgl_lahir > '1900-01-01'
                    and no_kartu not in (select no_bpjs from finger_online where no_bpjs is not null)
                    and no_kartu not in (select nokartu from finger_unit where nokartu is not null)) p on p.n = x.n
           join bpjs_polyclinics_puskesmas m on m.nmpoli = x.poli
           join bpjs_polyclinics bp on bp.kdPoli = m.kdpoli_bpjs"
    # IMUNISASI has no counter entry, so its clinic has no kind.
    sql "delete from units_antrian where unit='IMUNISASI'"
fi
sql "select id, no_bpjs, tgl_kunjungan, poli from finger_online where flag='Belum' and status='2' order by id" \
    >"$RUN/pending.txt"
# Held back until the server has come back, so that every one is served after the outage.
[[ "$MODE" == outage ]] && sql "update finger_online set flag='ditahan' where flag='Belum' and status='2'"
PROBE_MAX_VISIT="$(sql "select ifnull(max(id),0) from visits")"
PROBE_MAX_COPY="$(sql "select ifnull(max(id),0) from finger_online_pasien")"
PROBE_MAX_NON="$(sql "select ifnull(max(id),0) from finger_online_non")"

cp "$EXE" "$RUN/bin/"
write_kiosk_settings "$RUN/bin" "$PORT" "$DATABASE"

cpu_of_threads() { # <pid>: "tid name ticks" per thread
    local task
    for task in /proc/"$1"/task/*; do
        local stat name
        stat="$(cat "$task/stat" 2>/dev/null)" || continue
        name="$(cat "$task/comm" 2>/dev/null)"
        # Fields after the command name: state is field 3, utime 14, stime 15.
        local rest="${stat##*) }"
        # shellcheck disable=SC2206
        local f=($rest)
        echo "${task##*/} ${name// /_} $((f[11] + f[12]))"
    done
}

printf 'Catatan petugas:\n- Mesin anjungan.\n' >"$RUN/work/noted sederhana.txt"
ARGS=()
[[ "$(basename "$EXE")" == bench_kiosk ]] && ARGS=(Kelvasi_u1_2024 $((SECONDS_TO_RUN + 60)))
cd "$RUN/work"
TMPDIR="$RUN/tmp" QT_QPA_PLATFORM=offscreen "$RUN/bin/$(basename "$EXE")" "${ARGS[@]}" >"$RUN/out.txt" 2>&1 &
KIOSK_PID=$!
sleep 5 # start-up
cpu_of_threads "$KIOSK_PID" >"$RUN/cpu0.txt"
START_NS=$(date +%s%N)
if [[ "$MODE" == outage ]]; then
    kill -9 "$(tr -dc '0-9' <"$DATADIR/mysqld.pid")"
    sleep "$OUTAGE_S"
    "$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT" >/dev/null
    BACK_NS=$(date +%s%N)
    sql "update finger_online set flag='Belum' where flag='ditahan'"
    FIRST_NS=""
    while (($(date +%s%N) - BACK_NS < SECONDS_TO_RUN * 1000000000)); do
        if [[ -z "$FIRST_NS" && "$(sql "select count(*) from finger_online where flag='sudah' and status='2' and id in ($(cut -f1 "$RUN/pending.txt" | paste -sd,))")" != 0 ]]; then
            FIRST_NS=$(date +%s%N)
        fi
        sleep 0.5
    done
else
    sleep "$SECONDS_TO_RUN"
fi
kill -0 "$KIOSK_PID" 2>/dev/null || { echo "the kiosk ended early:"; cat "$RUN/out.txt"; exit 1; }
cpu_of_threads "$KIOSK_PID" >"$RUN/cpu1.txt"
END_NS=$(date +%s%N)
kill "$KIOSK_PID"
wait "$KIOSK_PID" 2>/dev/null || true
KIOSK_PID=""

TICKS=$(getconf CLK_TCK)
if [[ -s "$RUN/out.txt" ]]; then
    echo "kiosk output:"
    sed 's/^/  /' "$RUN/out.txt" | head -20
fi
WALL_S=$(awk -v a="$START_NS" -v b="$END_NS" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
echo "executable: $(basename "$EXE"), mode: $MODE, measured over ${WALL_S} s after a 5 s start-up"
echo "CPU per thread (share of one core):"
awk -v ticks="$TICKS" -v wall="$WALL_S" 'NR == FNR { before[$1] = $3; next }
    { used = ($3 - before[$1]) / ticks; total += used
      if (used > 0) printf "  %-8s %-16s %7.2f s  %5.1f %%\n", $1, $2, used, 100 * used / wall }
    END { printf "  total                     %7.2f s  %5.1f %%\n", total, 100 * total / wall }' \
    "$RUN/cpu0.txt" "$RUN/cpu1.txt"

if [[ "$MODE" == outage ]]; then
    echo "server killed after start-up and started again ${OUTAGE_S} s later; first check-in after its return: $(
        [[ -n "$FIRST_NS" ]] && awk -v a="$BACK_NS" -v b="$FIRST_NS" 'BEGIN { printf "%.1f s", (b - a) / 1e9 }' ||
            echo "none within $SECONDS_TO_RUN s")"
fi
if [[ "$MODE" != idle ]]; then
    echo "bookings pending at the start (id card visit-date clinic) and what the run wrote for each:"
    while read -r id card visit poli_rest; do
        flag="$(sql "select flag from finger_online where id=$id")"
        visits="$(sql "select count(*) from visits where id > $PROBE_MAX_VISIT and no_kartu='$card'")"
        copies="$(sql "select count(*) from finger_online_pasien where id > $PROBE_MAX_COPY and no_bpjs='$card'")"
        rows="$(sql "select count(*) from finger_unit where nokartu='$card' and NamaPasien like '(M-JKN%'")"
        logs="$(sql "select count(*) from finger_online_non where id > $PROBE_MAX_NON and no_bpjs='$card'")"
        kind="$(sql "select ifnull(group_concat(distinct kunj_sakit),'-') from visits where id > $PROBE_MAX_VISIT and no_kartu='$card'")"
        unit="$(sql "select ifnull(group_concat(distinct unit_id),'-') from visits where id > $PROBE_MAX_VISIT and no_kartu='$card'")"
        echo "  $id $card $visit $poli_rest: flag=$flag visits=$visits copies=$copies queue_rows=$rows log_rows=$logs visit_unit=$unit kunj_sakit=$kind"
    done <"$RUN/pending.txt"
    echo "duplicate visits (same card and date written more than once): $(sql "select count(*) from (select no_kartu, tanggal from visits where id > $PROBE_MAX_VISIT group by no_kartu, tanggal having count(*) > 1) d")"
    echo "duplicate booking copies: $(sql "select count(*) from (select no_bpjs, tgl_kunjungan from finger_online_pasien where id > $PROBE_MAX_COPY group by no_bpjs, tgl_kunjungan having count(*) > 1) d")"
    echo "finger_laporan rows of the run (M-JKN): $(sql "select count(*) from finger_laporan where test like 'M-JKN%' and tanggal >= now() - interval $((SECONDS_TO_RUN + 10)) second")"
fi
