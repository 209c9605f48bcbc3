# Shared by the kiosk benchmarks (sourced): the machine's settings file.

# Writes koneksi.jjk into <folder> for the database <name> on <port>, with the
# registration choices an unattended visit uses.
write_kiosk_settings() { # <folder> <port> <database>
    cat >"$1/koneksi.jjk" <<INI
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

# One statement whose body holds semicolons (a trigger), on the database
# $DATABASE of the server on $PORT.
sql_block() {
    printf 'DELIMITER //\n%s //\n' "$1" | MYSQL_PWD="$TANDRO_DB_PASSWORD" mariadb --no-defaults --protocol=TCP \
        --host=127.0.0.1 --port="$PORT" --user=root --database="$DATABASE" --batch --skip-column-names
}
