-- Loaded after bench/history.sql. A health centre at mid-morning: its service points and clinics, 3,000 patients,
-- and today's queue of 300 tickets (four rows each) with their visits, histories,
-- fees, calls and log rows. Dates are relative to the server's day.

INSERT INTO units_antrian (id, unit, aktif) VALUES
    (99, 'Pendaftaran', 1), (98, 'Kasir', 1), (97, 'Obat', 1), (12, 'Poli Umum', 1), (13, 'Poli Gigi', 1),
    (14, 'Poli KIA', 1);

INSERT INTO units (id, unit, aktif) VALUES
    (99, 'Pendaftaran', 1), (98, 'Kasir', 1), (97, 'Obat', 1), (12, 'Poli Umum', 1), (13, 'Poli Gigi', 1),
    (14, 'Poli KIA', 1);

INSERT INTO arduino (id, loket, id_unit) VALUES
    (1, 'Poli Umum', '12'), (2, 'Pendaftaran', '99'), (3, 'Obat', '97'), (4, 'Kasir', '98');

INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit, kddoktermjkn) VALUES
    ('001', 'UMUM', '1', 'D1'), ('002', 'GIGI', '1', 'D2'), ('003', 'KIA', '0', 'D3');

INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, kdPoliAntrian,
                                        kdpoli_bpjs, aktif, kddoktermjkn) VALUES
    ('Poli Umum', 'A', '1', 12, 12, '001', 1, 'D1'), ('Poli Gigi', 'B', '1', 13, 13, '002', 1, 'D2'),
    ('Poli KIA', 'A', '0', 14, 14, '003', 1, 'D3');

INSERT INTO workers (id, nama, jabatan, aktif) VALUES (3, 'Sri Wahyuni', 'Perawat', 1);
INSERT INTO tariffs (id, js, jp, jb) VALUES (4, 1000, 2000, 500);
INSERT INTO healthcenters (puskesmas, bayar, administrasi_pasien) VALUES ('PKM Sukamaju', 1, 4);
INSERT INTO typepatients (id, jenis, bpjs, bayar) VALUES (1, 'UMUM', 0, 1), (2, 'BPJS', 1, 0);
INSERT INTO groupvisits (id, kelompok_kunjungan) VALUES (1, 'Baru');
INSERT INTO poschecks (id, nama) VALUES (1, 'Dalam Gedung');
INSERT INTO actions (id, tindak_lanjut) VALUES (2, 'Pulang');
INSERT INTO consignors (id, pengirim) VALUES (1, 'Sendiri');

INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, no_kartu)
SELECT CONCAT('P', seq), CONCAT('Pasien ', seq), 'Jalan Mawar', CURDATE() - INTERVAL (seq MOD 80) YEAR,
       'Slamet', seq MOD 2 + 1, seq MOD 2 + 1, IF(seq MOD 2 = 1, LPAD(seq, 13, '0'), '0')
  FROM seq_1_to_3000;

-- Today's tickets 1..300: desk number = ticket, clinic by ticket mod 3, clinic number = ticket div 3 + 1.
INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, kode, NoUrut, NoIndex,
                         NoPasien, NamaPasien, JenisPasien, umur, status, kasir, obat, printer, flag, NoKartu)
SELECT DATE_FORMAT(CURDATE(), '%Y-%m-%d'), 'Pendaftaran', 'Pendaftaran',
       ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), seq, seq, CONCAT('P', seq),
       CONCAT('Pasien ', seq), 'UMUM', seq MOD 80, IF(seq <= 150, 'Sudah', 'Belum'), 'Belum', 'Belum', 'Belum',
       'Tidak', IF(seq MOD 2 = 1, LPAD(seq, 13, '0'), '0')
  FROM seq_1_to_300;

INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, NoUrut, NoIndex, NoPasien,
                         NamaPasien, JenisPasien, umur, status, kasir, obat, printer, flag, NoKartu)
SELECT DATE_FORMAT(CURDATE(), '%Y-%m-%d'), ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'),
       ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'), IF(seq <= 150, 'Sudah', 'Poli Umum'),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), seq DIV 3 + 1,
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), CONCAT('P', seq),
       CONCAT('Pasien ', seq), 'UMUM', seq MOD 80, IF(seq <= 60, 'Sudah', 'Belum'), 'Belum', 'Belum', 'Belum',
       'Tidak', IF(seq MOD 2 = 1, LPAD(seq, 13, '0'), '0')
  FROM seq_1_to_300;

-- Pharmacy and cashier rows: the first 60 tickets have been called at their clinic.
INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode, NoUrut, NoIndex, NoPasien,
                         NamaPasien, JenisPasien, umur, status, kasir, obat, printer, flag, NoKartu)
SELECT DATE_FORMAT(CURDATE(), '%Y-%m-%d'), p.unit, p.unit, ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), seq,
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), CONCAT('P', seq),
       CONCAT('Pasien ', seq), 'UMUM', seq MOD 80, IF(seq <= 60, 'Sudah', 'Belum'), 'Belum', 'Belum', '', 'Tidak',
       IF(seq MOD 2 = 1, LPAD(seq, 13, '0'), '0')
  FROM seq_1_to_300 JOIN (SELECT 'Obat' AS unit UNION ALL SELECT 'Kasir') AS p;

INSERT INTO visits (patient_id, tanggal, unit_id, typepatient_id, entry_id)
SELECT CONCAT('P', seq), CURDATE(), ELT(seq MOD 3 + 1, 12, 13, 14), 1, 3 FROM seq_1_to_300;

INSERT INTO histories (visit_id, waktu_datang, urut, petugas_medis, bayar)
SELECT id, tanggal + INTERVAL 7 HOUR + INTERVAL id MOD 3600 SECOND, id - (SELECT MIN(id) - 1 FROM visits
       WHERE tanggal = CURDATE()), 'Sri Wahyuni', '1'
  FROM visits WHERE tanggal = CURDATE();

INSERT INTO expenses (visit_id, tarif_id, frekuensi, jumlah, bayar, js, jp, jb)
SELECT id, 4, 1, 3500, 1, 1000, 2000, 500 FROM visits WHERE tanggal = CURDATE();

INSERT INTO finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at, tv)
SELECT CURDATE(), seq DIV 3 + 1, '12', 'Sudah', CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')),
       ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'), '08:00:00', '1'
  FROM seq_1_to_60;

INSERT INTO finger_laporan (nama, idpasien, kode, tanggal, test)
SELECT 'Daftar', CONCAT('P', seq), CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')),
       CURDATE() + INTERVAL 7 HOUR, 'OnSite'
  FROM seq_1_to_300;

-- A mobile booking the machine has checked in; its visit is registered unattended.
-- The patient booked on earlier days as well.
INSERT INTO finger_online (no_bpjs, nama, tgl_sms, tgl_kunjungan, unit_id, poli, status, flag, kodedoktermjkn)
VALUES ('0000000001235', 'Ani', CURDATE(), CURDATE(), '001', 'Poli Umum', '2', 'sudah', 'D1');

-- The day's bookings served so far: the first 150 tickets, booked by phone or by the mobile
-- application at their clinic's doctor.
INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status, antrian,
                           flag, no_apm, kodedoktermjkn)
SELECT CONCAT('P', seq), IF(seq MOD 2 = 1, LPAD(seq, 13, '0'), '0'), CONCAT('Pasien ', seq), '0812',
       CURDATE() - INTERVAL 2 DAY, CURDATE(), ELT(seq MOD 3 + 1, '001', '002', '003'),
       ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'), IF(seq MOD 2 = 1, '2', '1'), seq, 'sudah',
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 3 + 1, 3, '0')), ELT(seq MOD 3 + 1, 'D1', 'D2', 'D3')
  FROM seq_1_to_150;
