-- Years of history for the desk benchmark: queue rows, call records, the service log,
-- visits, histories, fees, bookings and booking copies on 700 earlier days, for the
-- patients of today's queue among others. Codes recur every day (A001..A200 and so on,
-- as each day numbers its tickets from 1), and every patient with a card carries it in
-- their queue rows and bookings. {N} is the number of queue rows; the other tables get
-- the share a health centre's day leaves in them. Filled in bulk from the sequence tables.

INSERT INTO finger_unit (TanggalFingger, UnitID, poli_rujukan, poli, kode_poli, kode, NoUrut, NoIndex,
                         NoPasien, NamaPasien, JenisPasien, umur, status, kasir, obat, printer, flag, NoKartu)
SELECT DATE_FORMAT(CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, '%Y-%m-%d'),
       ELT(seq MOD 6 + 1, 'Pendaftaran', 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'),
       ELT(seq MOD 6 + 1, 'Pendaftaran', 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'),
       'Poli Umum', IF(seq MOD 6 = 0, CONCAT('A', LPAD(seq DIV 4200 MOD 200 + 1, 3, '0')), ''),
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'C'), LPAD(seq DIV 4200 MOD 200 + 1, 3, '0')),
       seq DIV 4200 MOD 200 + 1, seq DIV 4200 MOD 200 + 1, CONCAT('P', seq MOD 3000 + 1), 'Pasien Lama',
       'UMUM', seq MOD 80, 'Sudah', 'Sudah', 'Sudah', 'Belum', 'Tidak',
       IF((seq MOD 3000 + 1) MOD 2 = 1, LPAD(seq MOD 3000 + 1, 13, '0'), '0')
  FROM seq_1_to_{N};

INSERT INTO finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at, tv)
SELECT CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, seq DIV 700 MOD 200 + 1, '12', 'Sudah',
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'C'), LPAD(seq DIV 700 MOD 200 + 1, 3, '0')),
       ELT(seq MOD 5 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA', 'Obat', 'Kasir'), '08:00:00', '1'
  FROM seq_1_to_{N4};

-- A patient's log rows spread over the days, as their visits do.
INSERT INTO finger_laporan (nama, idpasien, kode, tanggal, finish, test)
SELECT ELT(seq MOD 5 + 1, 'Daftar', 'pendaftaran', 'poli umum', 'obat', 'kasir'),
       CONCAT('P', (seq + seq DIV 700) MOD 3000 + 1),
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

-- Bookings of both channels, served on their day, with daily-recurring booking numbers;
-- the doctor code is that of the booked clinic.
INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status,
                           antrian, flag, no_apm, kodedoktermjkn)
SELECT CONCAT('P', seq MOD 3000 + 1), IF((seq MOD 3000 + 1) MOD 2 = 1, LPAD(seq MOD 3000 + 1, 13, '0'), '0'),
       'Pasien Lama', '0812', CURDATE() - INTERVAL (seq MOD 700 + 3) DAY,
       CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, ELT(seq MOD 3 + 1, '001', '002', '003'),
       ELT(seq MOD 3 + 1, 'Poli Umum', 'Poli Gigi', 'Poli KIA'), ELT(seq DIV 3 MOD 2 + 1, '1', '2'),
       seq DIV 700 MOD 200 + 1, 'sudah',
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 700 MOD 200 + 1, 3, '0')),
       ELT(seq MOD 3 + 1, 'D1', 'D2', 'D3')
  FROM seq_1_to_{N8};

-- The copies the desks and the machine took over: written without a booking number.
INSERT INTO finger_online_pasien (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli,
                                  pesan, no_apm, status, antrian, flag)
SELECT CONCAT('P', seq MOD 3000 + 1), IF((seq MOD 3000 + 1) MOD 2 = 1, LPAD(seq MOD 3000 + 1, 13, '0'), '0'),
       'Pasien Lama', '0812', CURDATE() - INTERVAL (seq MOD 700 + 3) DAY,
       CURDATE() - INTERVAL (seq MOD 700 + 1) DAY, ELT(seq MOD 3 + 1, '001', '002', '003'),
       ELT(seq MOD 3 + 1, 'POLI UMUM', 'POLI GIGI', 'POLI KIA'), 'Online',
       CONCAT(ELT(seq MOD 3 + 1, 'A', 'B', 'P'), LPAD(seq DIV 700 MOD 200 + 1, 3, '0')), '2', '', 'sudah'
  FROM seq_1_to_{N8};
