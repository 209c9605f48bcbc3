#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo database (kept in .demo/
# between runs), writes the settings file and the operator notes, and starts a
# desk client: scripts/demo.sh [deliverable]   (default TandroReg_u3_2024)
# Without a display the window is served over VNC on port 5900 (Qt's VNC platform).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NAME="${1:-TandroReg_u3_2024}"
case "$NAME" in
TandroReg_u3_2024 | TandroReg_u1_2024 | TandroReg_2023 | TandroCloud | Tandro | Kelvasi_u1_2024 | Kelvasi_u2_2024) ;;
*) echo "demo.sh: unknown deliverable '$NAME'" >&2; exit 2 ;;
esac

"$ROOT/scripts/deps.sh" --demo
"$ROOT/scripts/build.sh"

DEMO="$ROOT/.demo"
DATADIR="$DEMO/db"
WORK="$DEMO/work"
PORT="${DESK_DEMO_DB_PORT:-3408}"
DATABASE=desk_demo
export TANDRO_DB_PASSWORD="${TANDRO_DB_PASSWORD:-tandro}"
mkdir -p "$DEMO" "$WORK"

"$ROOT/scripts/mariadb.sh" start "$DATADIR" "$PORT"
if [[ ! -f "$DEMO/loaded" ]]; then
    "$ROOT/scripts/mariadb.sh" load "$DATADIR" "$PORT" "$DATABASE" --demo
    touch "$DEMO/loaded"
fi

BIN_DIR="$ROOT/build/bin/$NAME"
SETTINGS="$BIN_DIR/koneksi.jjk"
if [[ ! -f "$SETTINGS" ]]; then
    umask 077
    cat >"$SETTINGS" <<INI
[db]
host=127.0.0.1
User=root
Password=$TANDRO_DB_PASSWORD
Namadb=$DATABASE
Port=$PORT

[dbsimpus]
Port=$PORT
host=127.0.0.1
User=root
Password=$TANDRO_DB_PASSWORD
Namadb=$DATABASE

[umur]
min=0
max=5
lansia=59

[Poli]
Nama=POLI UMUM
id=1
antrian=1
unitantrian=POLI UMUM

[TV]
display=Display TV 1
kodedisplay=1
INI
    umask 022
fi
if [[ ! -f "$WORK/noted sederhana.txt" ]]; then
    cat >"$WORK/noted sederhana.txt" <<'TXT'
Catatan petugas:
- Periksa printer antrian sebelum pelayanan dimulai.
- Pasien lansia dan ibu hamil didahulukan.
TXT
fi

cd "$WORK"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "demo.sh: no display; the window is served over VNC at localhost:5900 (connect a VNC viewer)"
    export QT_QPA_PLATFORM="vnc:size=1366x768:port=5900"
fi
echo "demo.sh: starting $NAME (database $DATABASE on 127.0.0.1:$PORT; stop it with: scripts/mariadb.sh stop $DATADIR)"
exec "$BIN_DIR/$NAME"
