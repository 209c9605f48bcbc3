-- Years of history for the desk benchmark: queue rows, call records, the service log,
-- visits, histories and fees on 700 earlier days, for the patients of today's queue
-- among others. {N} is the number of queue rows; the other tables get the share a
-- health centre's day leaves in them. Filled in bulk from the sequence tables.

INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, kode, NoUrut, NoIndex,
                         NoPasien, NamaPasien, JenisPasien, umur, status, kasir, obat, printer, flag)
SELECT DATE_FORMAT(CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, '%Y-%m-%d'),
       ELT(seq MOD 6 + 1, 'Pendaftaran', 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'),
       ELT(seq MOD 6 + 1, 'Pendaftaran', 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'),
       'Poli Umum', IF(seq MOD 6 = 0, CONCAT('A', LPAD(seq DIV 4200 MOD 200 + 1, 3, '0')), ''),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'C'), LPAD(seq DIV 4200 MOD 200 + 1, 3, '0')),
       seq DIV 4200 MOD 200 + 1, seq DIV 4200 MOD 200 + 1, CONCAT('P', seq MOD 3000 + 1), 'Pasien Lama',
       'UMUM', seq MOD 80, 'Sudah', 'Sudah', 'Sudah', 'Belum', 'Tidak'
  FROM seq_1_to_{N};

INSERT INTO finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at, tv)
SELECT CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, seq DIV 700 MOD 200 + 1, '12', 'Sudah',
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'C'), LPAD(seq DIV 700 MOD 200 + 1, 3, '0')),
       ELT(seq MOD 5 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'), '08:00:00', '1'
  FROM seq_1_to_{N4};

INSERT INTO finger_laporan (nama, idpasien, kode, tanggal, finish, test)
SELECT ELT(seq MOD 5 + 1, 'Daftar', 'pendaftaran', 'poli umum', 'obat', 'kasir'), CONCAT('P', seq MOD 3000 + 1),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'C'), LPAD(seq DIV 1400 MOD 200 + 1, 3, '0')),
       CURDATE() - INTERVAL (seq MOD 700 + 1) DAY + INTERVAL 8 HOUR, NULL, 'OnSite'
  FROM seq_1_to_{N2};

INSERT INTO visits (patient_id, tanggal, unit_id, typepatient_id, entry_id)
SELECT CONCAT('P', seq MOD 3000 + 1), CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, 12, 1, 3
  FROM seq_1_to_{N4};

INSERT INTO histories (visit_id, waktu_datang, urut, petugas_medis, bayar)
SELECT seq, CURDATE() - INTERVAL (seq MOD 700 + 1) DAY + INTERVAL 8 HOUR + INTERVAL seq MOD 3600 SECOND,
       seq DIV 700 + 1, 'Sri Wahyuni', '1'
  FROM seq_1_to_{N4};

INSERT INTO expenses (visit_id, tarif_id, frekuensi, jumlah, bayar, js, jp, jb)
SELECT seq, 4, 1, 3500, 1, 1000, 2000, 500
  FROM seq_1_to_{N4};
