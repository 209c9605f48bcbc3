# Sourced by the machine benches: the settings file a self-service machine
# program reads beside its executable, for the bench's database.
#   write_kiosk_settings <file> <port> <database>   (password: $TANDRO_DB_PASSWORD)
write_kiosk_settings() {
    cat >"$1" <<INI
[db]
host=127.0.0.1
User=root
Password=$TANDRO_DB_PASSWORD
Namadb=$3
Port=$2

[Poli]
Nama=Pendaftaran
id=99
antrian=99
unitantrian=Pendaftaran

[Regristasi]
petugasid=1
petugas=dr. Rina Marlina
groupvisitsid=1
groupvisits=Baru
poschecksid=1
poschecks=Dalam Gedung
actionsid=1
actions=Pulang
consignorsid=1
consignors=Sendiri
INI
}
