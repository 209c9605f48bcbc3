#!/usr/bin/env bash
# Installs what is missing, builds the one program it starts, starts the demo
# database (kept in .demo/ between runs), writes the settings file and the
# operator notes, and starts a desk client:
#   scripts/demo.sh [deliverable]   (default TandroReg_u3_2024)
# Without a display the window is drawn on a virtual display that a VNC server
# serves on 127.0.0.1:5900 only (DESK_DEMO_VNC_PORT); reach it from another
# machine through an SSH tunnel. DESK_DEMO_DB_PORT sets the database's port (3408).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NAME="${1:-TandroReg_u3_2024}"
case "$NAME" in
TandroReg_u3_2024 | TandroReg_u1_2024 | TandroReg_2023 | TandroCloud | Tandro | Kelvasi_u1_2024 | Kelvasi_u2_2024) ;;
*) echo "demo.sh: unknown deliverable '$NAME'" >&2; exit 2 ;;
esac

DEMO="$ROOT/.demo"
DATADIR="$DEMO/db"
WORK="$DEMO/work"
PORT="${DESK_DEMO_DB_PORT:-3408}"
# shellcheck source=scripts/ports.sh
source "$ROOT/scripts/ports.sh"
# The port may be taken by the demo's own server, still running from the last start.
if ! { [[ -f "$DATADIR/mysqld.pid" ]] && kill -0 "$(tr -dc '0-9' <"$DATADIR/mysqld.pid")" 2>/dev/null; }; then
    refuse_taken_port demo.sh "$PORT" DESK_DEMO_DB_PORT
fi
# Said with full paths: it is run from wherever the demo was started.
STOP_COMMAND="$(printf '%q stop %q' "$ROOT/scripts/mariadb.sh" "$DATADIR")"

"$ROOT/scripts/deps.sh" --demo
"$ROOT/scripts/build.sh" --only "$NAME"
DATABASE=desk_demo
export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
mkdir -p "$DEMO" "$WORK"

"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT"
if [[ ! -f "$DEMO/loaded" ]]; then
    "$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo
    touch "$DEMO/loaded"
fi

BIN_DIR="${DESK_BUILD_DIR:-$ROOT/build}/bin/$NAME"
SETTINGS="$BIN_DIR/koneksi.jjk"
# The demo desk: a counter of the general clinic, a doctor chosen for the
# display board, calling switched on (scripts/demo-settings.ini). The database
# keys follow this start's database and port; the rest stays as the desk left it.
"$ROOT/scripts/demo-settings.sh" "$SETTINGS" 127.0.0.1 "$PORT" "$DATABASE"
if [[ ! -f "$WORK/noted sederhana.txt" ]]; then
    cat >"$WORK/noted sederhana.txt" <<'TXT'
Catatan petugas:
- Periksa printer antrian sebelum pelayanan dimulai.
- Pasien lansia dan ibu hamil didahulukan.
TXT
fi

cd "$WORK"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    VNC_PORT="${DESK_DEMO_VNC_PORT:-5900}"
    # A taken port would leave the VNC server on another address than the one named below.
    refuse_taken_port demo.sh "$VNC_PORT" DESK_DEMO_VNC_PORT
    XVFB_PID="" VNC_PID=""
    stop_display() {
        [[ -n "$VNC_PID" ]] && kill "$VNC_PID" 2>/dev/null
        [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
        return 0
    }
    trap stop_display EXIT
    # Xvfb picks a free display number and writes it to the descriptor given.
    DISPLAY_FILE="$DEMO/display"
    : >"$DISPLAY_FILE"
    # The caller screen opens at 1280x900 and there is no window manager to
    # move it: the virtual screen holds the whole window.
    Xvfb -displayfd 3 -screen 0 1366x960x24 -nolisten tcp 3>"$DISPLAY_FILE" >/dev/null 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 150; i++)); do
        [[ -s "$DISPLAY_FILE" ]] && break
        sleep 0.1
    done
    NUMBER="$(tr -dc '0-9' <"$DISPLAY_FILE")"
    [[ -n "$NUMBER" ]] || { echo "demo.sh: the virtual display did not start" >&2; exit 1; }
    export DISPLAY=":$NUMBER"
    x11vnc -display "$DISPLAY" -localhost -noipv6 -rfbport "$VNC_PORT" -nopw -forever -shared -quiet \
        >/dev/null 2>&1 &
    VNC_PID=$!
    for ((i = 0; i < 100; i++)); do
        port_in_use "$VNC_PORT" && break
        kill -0 "$VNC_PID" 2>/dev/null || break
        sleep 0.1
    done
    if ! port_in_use "$VNC_PORT"; then
        echo "demo.sh: the VNC server does not listen on 127.0.0.1:$VNC_PORT; set DESK_DEMO_VNC_PORT to a free port" >&2
        exit 1
    fi
    echo "demo.sh: no display; the window is served over VNC at 127.0.0.1:$VNC_PORT only (connect a VNC viewer there)"
    echo "demo.sh: starting $NAME (database $DATABASE on 127.0.0.1:$PORT; stop it with: $STOP_COMMAND)"
    "$BIN_DIR/$NAME"
    exit $?
fi
echo "demo.sh: starting $NAME (database $DATABASE on 127.0.0.1:$PORT; stop it with: $STOP_COMMAND)"
exec "$BIN_DIR/$NAME"
