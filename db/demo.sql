-- Demo data: the health centre "Puskesmas Mekarsari" with its service points, clinics,
-- staff, look-ups, 300 patients, today's queue in every state, the three days before,
-- visits with their satellite rows, and pending bookings for today and tomorrow.
-- Every date is relative to CURDATE(), so the demo is always "today".
--
-- Load it after schema.sql, upgrade.sql and procedures.sql into a fresh database:
--     mariadb <db> < db/demo.sql
-- Loaded a second time into the same database it stops at its first statement
-- (duplicate key) without changing anything.

SET NAMES utf8mb4;
-- The client's own session mode: zero birth dates and empty texts in number columns.
SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION';

-- ---------------------------------------------------------------------------------
-- Service points and clinics
-- ---------------------------------------------------------------------------------

INSERT INTO units (id, unit, aktif) VALUES
    (1, 'POLI UMUM', 1),
    (2, 'POLI GIGI', 1),
    (3, 'POLI MTBS', 1),
    (4, 'POLI LANSIA', 1),
    (5, 'POLI KIA', 1),
    (6, 'POLI KB', 1),
    (7, 'IMUNISASI', 1),
    (8, 'KONSELING GIZI', 1),
    (9, 'POLI PKPR', 0),
    (89, 'UGD', 1),
    (90, 'LABORAT', 1),
    (94, 'Obat 2', 1),
    (95, 'Kasir 2', 1),
    (96, 'Pendaftaran 2', 1),
    (97, 'Obat', 1),
    (98, 'Kasir', 1),
    (99, 'Pendaftaran', 1);

-- Counters a desk can choose; clinics carry the same id as in units.
INSERT INTO units_antrian (id, unit, aktif) VALUES
    (1, 'POLI UMUM', 1),
    (2, 'POLI GIGI', 1),
    (3, 'POLI MTBS', 1),
    (4, 'POLI LANSIA', 1),
    (5, 'POLI KIA', 1),
    (6, 'POLI KB', 1),
    (7, 'IMUNISASI', 1),
    (8, 'KONSELING GIZI', 1),
    (9, 'POLI PKPR', 0),
    (88, 'Pendaftaran Lansia', 1),
    (89, 'UGD', 1),
    (90, 'LABORAT', 1),
    (91, 'Pasien Tidak Hadir', 1),
    (94, 'Obat 2', 1),
    (95, 'Kasir 2', 1),
    (96, 'Pendaftaran 2', 1),
    (97, 'Obat', 1),
    (98, 'Kasir', 1),
    (99, 'Pendaftaran', 1);

INSERT INTO bpjs_polyclinics (id, kdPoli, nmPoli, poliSakit, kddoktermjkn) VALUES
    (1, '001', 'UMUM', '1', '438101'),
    (2, '002', 'GIGI & MULUT', '1', '438102'),
    (3, '003', 'KIA', '0', '438103'),
    (4, '004', 'KB', '0', '438104'),
    (5, '005', 'MTBS', '1', '438105'),
    (6, '006', 'LANSIA', '1', '438106'),
    (7, '007', 'IMUNISASI', '0', '438107'),
    (8, '008', 'KONSELING GIZI', '0', '438108'),
    (9, '009', 'LABORATORIUM', '1', '438109'),
    (10, '010', 'PKPR', '0', '438110');

-- Sick-visit clinics take the letters A.., healthy-visit clinics A.. as well (issued P..).
INSERT INTO bpjs_polyclinics_puskesmas
    (id, nmpoli, nomerurut, polisakit, kdPoli_puskesmas, kdPoliAntrian, kdpoli_bpjs, warna, aktif, kddoktermjkn) VALUES
    (1, 'POLI UMUM', 'A', '1', 1, 1, '001', 'Hijau', 1, '438101'),
    (2, 'POLI GIGI', 'B', '1', 2, 2, '002', 'Biru', 1, '438102'),
    (3, 'POLI MTBS', 'C', '1', 3, 3, '005', 'Kuning', 1, '438105'),
    (4, 'POLI LANSIA', 'D', '1', 4, 4, '006', 'Ungu', 1, '438106'),
    (5, 'LABORAT', 'E', '1', 90, 90, '009', 'Abu-abu', 1, '438109'),
    (6, 'POLI KIA', 'A', '0', 5, 5, '003', 'Merah Muda', 1, '438103'),
    (7, 'POLI KB', 'B', '0', 6, 6, '004', 'Oranye', 1, '438104'),
    (8, 'IMUNISASI', 'C', '0', 7, 7, '007', 'Cokelat', 1, '438107'),
    (9, 'KONSELING GIZI', 'D', '0', 8, 8, '008', 'Toska', 1, '438108'),
    (10, 'POLI PKPR', 'E', '0', 9, 9, '010', 'Merah', 0, '438110');

INSERT INTO workers (id, nama, jabatan, aktif) VALUES
    (1, 'dr. Rina Marlina', 'Dokter Umum', 1),
    (2, 'dr. Ahmad Fauzi', 'Dokter Umum', 1),
    (3, 'drg. Dewi Kartika', 'Dokter Gigi', 1),
    (4, 'Yuli Astuti, A.Md.Keb', 'Bidan', 1),
    (5, 'Budi Santoso, S.Kep', 'Perawat', 1),
    (6, 'Ani Suryani, A.Md.Farm', 'Tenaga Teknis Kefarmasian', 1),
    (7, 'Dedi Kurniawan', 'Petugas Pendaftaran', 1),
    (8, 'Euis Rohaeti', 'Petugas Pendaftaran', 1),
    (9, 'Asep Saepudin', 'Kasir', 1),
    (10, 'Lilis Suryati, A.Md.AK', 'Analis Laboratorium', 1),
    (11, 'Hendra Gunawan', 'Perawat', 0),
    (12, 'Nurul Hidayah, S.Gz', 'Nutrisionis', 1);

-- One display line per counter; loket starts with the counter's name.
INSERT INTO arduino (id, loket, noantrian, namadokter, jabatan, id_unit)
SELECT ua.id, CONCAT(ua.unit, ' - '), '',
       CASE ua.id WHEN 1 THEN 'dr. Rina Marlina' WHEN 2 THEN 'drg. Dewi Kartika'
                  WHEN 3 THEN 'dr. Ahmad Fauzi' WHEN 4 THEN 'dr. Ahmad Fauzi'
                  WHEN 5 THEN 'Yuli Astuti, A.Md.Keb' WHEN 6 THEN 'Yuli Astuti, A.Md.Keb'
                  WHEN 7 THEN 'Budi Santoso, S.Kep' WHEN 8 THEN 'Nurul Hidayah, S.Gz'
                  WHEN 89 THEN 'Budi Santoso, S.Kep' WHEN 90 THEN 'Lilis Suryati, A.Md.AK'
                  WHEN 97 THEN 'Ani Suryani, A.Md.Farm' WHEN 94 THEN 'Ani Suryani, A.Md.Farm'
                  WHEN 98 THEN 'Asep Saepudin' WHEN 95 THEN 'Asep Saepudin'
                  WHEN 96 THEN 'Euis Rohaeti' ELSE 'Dedi Kurniawan' END,
       CASE WHEN ua.id IN (1, 3, 4) THEN 'Dokter Umum' WHEN ua.id = 2 THEN 'Dokter Gigi'
            WHEN ua.id IN (5, 6) THEN 'Bidan' WHEN ua.id IN (7, 89) THEN 'Perawat'
            WHEN ua.id = 8 THEN 'Nutrisionis' WHEN ua.id = 90 THEN 'Analis Laboratorium'
            WHEN ua.id IN (94, 97) THEN 'Tenaga Teknis Kefarmasian' WHEN ua.id IN (95, 98) THEN 'Kasir'
            ELSE 'Petugas Pendaftaran' END,
       ua.id
  FROM units_antrian ua
 WHERE ua.id <> 9
 ORDER BY ua.id;

INSERT INTO finger_waktu (UnitID, test, JamBuka, JamTutup)
SELECT id, 'Senin-Sabtu', IF(id = 89, '00:00:00', '07:30:00'), IF(id = 89, '23:59:00', '14:00:00')
  FROM units WHERE id < 91 AND aktif = 1;

INSERT INTO finger_libur (id, Tanggal, Keterangan, flag) VALUES
    (1, MAKEDATE(YEAR(CURDATE()), 1), 'Tahun Baru Masehi', 'Belum'),
    (2, CONCAT(YEAR(CURDATE()), '-05-01'), 'Hari Buruh Internasional', 'Belum'),
    (3, CONCAT(YEAR(CURDATE()), '-06-01'), 'Hari Lahir Pancasila', 'Belum'),
    (4, CONCAT(YEAR(CURDATE()), '-08-17'), 'Hari Kemerdekaan RI', 'Belum'),
    (5, CONCAT(YEAR(CURDATE()), '-12-25'), 'Hari Raya Natal', 'Belum');

-- ---------------------------------------------------------------------------------
-- Look-ups of the information system
-- ---------------------------------------------------------------------------------

INSERT INTO tariffs (id, js, jp, jb) VALUES
    (1, 5000, 3000, 2000),
    (2, 15000, 10000, 5000),
    (3, 0, 0, 0);

INSERT INTO healthcenters (id, puskesmas, kabupaten, bayar, administrasi_pasien) VALUES
    (1, 'MEKARSARI', 'SUKAWANGI', 1, 1);

INSERT INTO typepatients (id, jenis, bpjs, bayar, gakin) VALUES
    (1, 'BAYAR', 0, 1, 0),
    (2, 'BPJS PBI', 1, 0, 1),
    (3, 'BPJS NON PBI', 1, 0, 0),
    (4, 'GRATIS', 0, 0, 0),
    (5, 'JAMKESDA', 0, 0, 1);

INSERT INTO villages (id, desa) VALUES
    (1, 'Mekarsari'), (2, 'Sukamaju'), (3, 'Cibodas'), (4, 'Sindangsari'),
    (5, 'Margahayu'), (6, 'Karangtengah'), (7, 'Sukaresmi'), (8, 'Cikalong');

INSERT INTO orchards (id, dusun) VALUES
    (1, 'Dusun Kaler'), (2, 'Dusun Kidul'), (3, 'Dusun Tengah'),
    (4, 'Dusun Wetan'), (5, 'Dusun Kulon'), (6, 'Dusun Cibeber');

INSERT INTO works (id, pekerjaan) VALUES
    (1, 'Belum/Tidak Bekerja'), (2, 'Mengurus Rumah Tangga'), (3, 'Pelajar/Mahasiswa'),
    (4, 'Petani/Pekebun'), (5, 'Buruh Harian Lepas'), (6, 'Wiraswasta'), (7, 'Karyawan Swasta'),
    (8, 'Pegawai Negeri Sipil'), (9, 'Pedagang'), (10, 'Pensiunan'), (11, 'Guru'), (12, 'Sopir');

INSERT INTO educations (id, pendidikan) VALUES
    (1, 'Tidak/Belum Sekolah'), (2, 'Belum Tamat SD'), (3, 'Tamat SD'), (4, 'SLTP'),
    (5, 'SLTA'), (6, 'Diploma I/II'), (7, 'Diploma III'), (8, 'Strata I'), (9, 'Strata II');

INSERT INTO sexes (id, singkatan) VALUES (1, 'L'), (2, 'P');

INSERT INTO schedules (id, nama) VALUES
    (1, 'Tidak Rutin'), (2, 'Prolanis Hipertensi'), (3, 'Prolanis Diabetes Melitus'),
    (4, 'Posyandu Lansia'), (5, 'Kontrol TB Paru');

INSERT INTO groupvisits (id, kelompok_kunjungan) VALUES
    (1, 'Pasien Baru'), (2, 'Pasien Lama'), (3, 'Kunjungan Ulang');

INSERT INTO poschecks (id, nama) VALUES
    (1, 'Dalam Gedung'), (2, 'Luar Gedung'), (3, 'Pustu Sukamaju'),
    (4, 'Poskesdes Cibodas'), (5, 'Posyandu'), (6, 'Puskesmas Keliling');

INSERT INTO actions (id, tindak_lanjut) VALUES
    (1, 'Pulang'), (2, 'Dirujuk'), (3, 'Rawat Inap'), (4, 'Kontrol Ulang'), (5, 'Meninggal');

INSERT INTO consignors (id, pengirim) VALUES
    (1, 'Datang Sendiri'), (2, 'Bidan Desa'), (3, 'Kader Posyandu'), (4, 'Pustu'),
    (5, 'Dokter Praktik Swasta'), (6, 'Rujukan Balik RS');

INSERT INTO polireferences (id, polirujukan) VALUES
    (1, 'Penyakit Dalam'), (2, 'Anak'), (3, 'Kebidanan dan Kandungan'), (4, 'Bedah'),
    (5, 'Mata'), (6, 'THT'), (7, 'Kulit dan Kelamin'), (8, 'Saraf'), (9, 'Gigi dan Mulut'), (10, 'Jiwa');

INSERT INTO hospitals (id, rs) VALUES
    (1, 'RSUD Sukawangi'), (2, 'RS Bhakti Husada'), (3, 'RS Islam Al-Ikhlas'),
    (4, 'RSIA Kasih Bunda'), (5, 'RS Paru Cibeureum');

-- ---------------------------------------------------------------------------------
-- Patients: 300 generated ones of every age (babies, toddlers, elderly, a few without a
-- birth date) plus one whose name holds a quote.
-- ---------------------------------------------------------------------------------

INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, work_id, education_id, village_id,
                      orchard_id, typepatient_id, no_kartu, nik, no_hp, schedule_id, tanggal_rutin)
SELECT LPAD(b.n, 6, '0'),
       CONCAT(b.depan, ' ', b.belakang),
       CONCAT('Kp. ', ELT(1 + b.n % 12, 'Babakan', 'Cibeureum', 'Sukamanah', 'Pasirjati', 'Cijambe', 'Legok',
                          'Sindanglaya', 'Cikoneng', 'Parakan', 'Bojong', 'Cisalak', 'Gunungsari'),
              ' RT ', LPAD(1 + b.n % 7, 3, '0'), '/RW ', LPAD(1 + b.n % 4, 3, '0')),
       b.lahir,
       IF(b.laki AND IFNULL(b.usia, 30) >= 18, CONCAT(b.depan, ' ', b.belakang),
          CONCAT(ELT(1 + (b.n * 3) % 20, 'Budi', 'Agus', 'Dedi', 'Asep', 'Ujang', 'Iwan', 'Rudi', 'Hendra',
                     'Yusuf', 'Rizky', 'Fajar', 'Dadan', 'Cecep', 'Ade', 'Wawan', 'Eko', 'Bambang', 'Joko',
                     'Ahmad', 'Dimas'), ' ',
                 ELT(1 + (b.n * 7) % 10, 'Saputra', 'Hidayat', 'Gunawan', 'Setiawan', 'Firmansyah', 'Nugraha',
                     'Permana', 'Hermawan', 'Suryadi', 'Ramdani'))),
       IF(b.laki, 1, 2),
       CASE WHEN b.usia IS NULL THEN 6
            WHEN b.usia < 6 THEN 1
            WHEN b.usia < 19 THEN 3
            WHEN b.usia >= 60 THEN ELT(1 + b.n % 3, 4, 10, 1)
            WHEN b.laki THEN ELT(1 + b.n % 7, 4, 5, 6, 7, 8, 9, 12)
            ELSE ELT(1 + b.n % 5, 2, 2, 6, 9, 11) END,
       CASE WHEN b.usia IS NULL THEN 3
            WHEN b.usia < 7 THEN 1
            WHEN b.usia < 13 THEN 2
            WHEN b.usia < 16 THEN 3
            WHEN b.usia < 19 THEN 4
            ELSE ELT(1 + b.n % 7, 3, 4, 5, 5, 6, 7, 8) END,
       1 + b.n % 8,
       1 + b.n % 6,
       b.jenis,
       CASE WHEN b.jenis IN (2, 3) THEN CONCAT('000', LPAD((b.n * 7919 + 1234567) % 10000000000, 10, '0'))
            WHEN b.n % 3 = 0 THEN ' '
            ELSE '0' END,
       CONCAT('3299', LPAD(1 + b.n % 30, 2, '0'),
              IF(b.usia IS NULL, '000000', DATE_FORMAT(b.lahir, '%d%m%y')), LPAD(b.n, 4, '0')),
       IF(b.n % 9 = 0, '', CONCAT('08', ELT(1 + b.n % 4, '12', '13', '21', '57'),
                                  LPAD((b.n * 104729) % 100000000, 8, '0'))),
       CASE WHEN b.usia >= 60 AND b.n % 3 = 0 THEN 2
            WHEN b.usia >= 40 AND b.n % 7 = 0 THEN 3
            WHEN b.usia >= 60 AND b.n % 5 = 0 THEN 4
            ELSE 1 END,
       CASE WHEN (b.usia >= 60 AND b.n % 3 = 0) OR (b.usia >= 40 AND b.n % 7 = 0)
                 OR (b.usia >= 60 AND b.n % 5 = 0) THEN LPAD(1 + b.n % 28, 2, '0')
            ELSE '' END
  FROM (SELECT a.n, a.laki, a.lahir, a.jenis,
               TIMESTAMPDIFF(YEAR, NULLIF(a.lahir, '0000-00-00'), CURDATE()) AS usia,
               IF(a.laki,
                  ELT(1 + (a.n DIV 2) % 20, 'Budi', 'Agus', 'Dedi', 'Asep', 'Ujang', 'Iwan', 'Rudi', 'Hendra',
                      'Yusuf', 'Rizky', 'Fajar', 'Dadan', 'Cecep', 'Ade', 'Wawan', 'Eko', 'Bambang', 'Joko',
                      'Ahmad', 'Dimas'),
                  ELT(1 + (a.n DIV 2) % 20, 'Siti', 'Dewi', 'Rina', 'Euis', 'Neng', 'Lilis', 'Yanti', 'Nining',
                      'Ani', 'Tuti', 'Sri', 'Wulan', 'Putri', 'Ayu', 'Fitri', 'Nurul', 'Ratna', 'Cucu', 'Imas',
                      'Elis')) AS depan,
               IF(a.laki,
                  ELT(1 + (a.n * 7 + a.n DIV 40) % 10, 'Saputra', 'Hidayat', 'Gunawan', 'Setiawan', 'Firmansyah', 'Nugraha',
                      'Permana', 'Hermawan', 'Suryadi', 'Ramdani'),
                  ELT(1 + (a.n * 7 + a.n DIV 40) % 10, 'Lestari', 'Rahmawati', 'Handayani', 'Susanti', 'Wulandari', 'Maryani',
                      'Nurhayati', 'Kurniasih', 'Fitriani', 'Sulastri')) AS belakang
          FROM (SELECT s.seq AS n,
                       s.seq % 2 = 1 AS laki,
                       CASE WHEN s.seq % 37 = 0 THEN '0000-00-00'
                            WHEN s.seq % 10 = 1 THEN CURDATE() - INTERVAL (s.seq * 7) % 365 DAY
                            WHEN s.seq % 10 = 2 THEN CURDATE() - INTERVAL 366 + (s.seq * 13) % 1460 DAY
                            WHEN s.seq % 10 IN (3, 4) THEN CURDATE() - INTERVAL 21915 + (s.seq * 53) % 9125 DAY
                            ELSE CURDATE() - INTERVAL 2192 + (s.seq * 97) % 19345 DAY END AS lahir,
                       CASE WHEN s.seq % 20 <= 5 THEN 1
                            WHEN s.seq % 20 <= 11 THEN 2
                            WHEN s.seq % 20 <= 16 THEN 3
                            WHEN s.seq % 20 <= 18 THEN 4
                            ELSE 5 END AS jenis
                  FROM seq_1_to_300 s) a) b
 ORDER BY b.n;

INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, work_id, education_id, village_id,
                      orchard_id, typepatient_id, no_kartu, nik, no_hp, schedule_id, tanggal_rutin) VALUES
    ('000301', 'Ma''ruf Hidayatullah', 'Kp. Pasirjati RT 002/RW 001', CURDATE() - INTERVAL 47 YEAR - INTERVAL 40 DAY,
     'Ma''ruf Hidayatullah', 1, 9, 5, 2, 3, 3, '0001876543210', '3299021503780301', '081398765432', 1, '');

-- ---------------------------------------------------------------------------------
-- Registrations: today's by hand, the three days before generated. Stage (tahap):
-- 0 waiting at the desk, 1 desk called (waiting at the clinic), 2 clinic called (waiting
-- at pharmacy and cashier), 3 done, 4 done without prescription, 9 marked absent.
-- ---------------------------------------------------------------------------------

CREATE TEMPORARY TABLE demo_reg (
    hari      DATE         NOT NULL,
    deskno    INT          NOT NULL,
    poli      VARCHAR(100) NOT NULL,
    nopoli    INT          NOT NULL,
    pasien    INT          NULL,
    tahap     INT          NOT NULL,
    asal      VARCHAR(10)  NOT NULL,
    menit     INT          NOT NULL,
    kode      VARCHAR(20)  NOT NULL DEFAULT '',
    poli_id   INT          NULL,
    polisakit VARCHAR(1)   NOT NULL DEFAULT '',
    kdpoli    VARCHAR(10)  NOT NULL DEFAULT '',
    dokter    VARCHAR(20)  NOT NULL DEFAULT '',
    pid       VARCHAR(11)  NOT NULL DEFAULT '',
    nama      VARCHAR(255) NOT NULL DEFAULT '',
    jenis     VARCHAR(255) NOT NULL DEFAULT '',
    bpjs      INT          NOT NULL DEFAULT 0,
    kartu     VARCHAR(64)  NOT NULL DEFAULT '',
    umur      VARCHAR(5)   NOT NULL DEFAULT '',
    t0        DATETIME     NULL,
    visit_id  INT          NULL,
    PRIMARY KEY (hari, deskno)
);

INSERT INTO demo_reg (hari, deskno, poli, nopoli, pasien, tahap, asal, menit) VALUES
    (CURDATE(), 1, 'POLI UMUM', 1, 5, 3, 'OnSite', 0),
    (CURDATE(), 2, 'POLI UMUM', 2, 8, 3, 'OnSite', 2),
    (CURDATE(), 3, 'POLI KIA', 1, 12, 3, 'Online', 4),
    (CURDATE(), 4, 'POLI GIGI', 1, 15, 4, 'OnSite', 5),
    (CURDATE(), 5, 'POLI UMUM', 3, 26, 2, 'M-JKN', 7),
    (CURDATE(), 6, 'POLI LANSIA', 1, 33, 3, 'OnSite', 9),
    (CURDATE(), 7, 'POLI MTBS', 1, 41, 2, 'OnSite', 11),
    (CURDATE(), 8, 'POLI UMUM', 4, 44, 9, 'OnSite', 12),
    (CURDATE(), 9, 'LABORAT', 1, 53, 2, 'OnSite', 15),
    (CURDATE(), 10, 'POLI KB', 1, 56, 2, 'Online', 16),
    (CURDATE(), 11, 'POLI UMUM', 5, 63, 1, 'OnSite', 18),
    (CURDATE(), 12, 'POLI GIGI', 2, 67, 1, 'OnSite', 20),
    (CURDATE(), 13, 'POLI LANSIA', 2, 73, 1, 'M-JKN', 22),
    (CURDATE(), 14, 'IMUNISASI', 1, 81, 1, 'OnSite', 25),
    (CURDATE(), 15, 'POLI UMUM', 6, 84, 1, 'OnSite', 27),
    (CURDATE(), 16, 'POLI MTBS', 2, 91, 0, 'OnSite', 30),
    (CURDATE(), 17, 'POLI KIA', 2, 96, 0, 'Online', 32),
    (CURDATE(), 18, 'POLI UMUM', 7, NULL, 0, 'OnSite', 34),
    (CURDATE(), 19, 'POLI LANSIA', 3, 103, 0, 'OnSite', 36),
    (CURDATE(), 20, 'POLI UMUM', 8, NULL, 0, 'OnSite', 38),
    (CURDATE(), 21, 'POLI GIGI', 3, 111, 0, 'OnSite', 40),
    (CURDATE(), 22, 'KONSELING GIZI', 1, 122, 0, 'OnSite', 41),
    (CURDATE(), 23, 'POLI UMUM', 9, 127, 0, 'M-JKN', 43),
    (CURDATE(), 24, 'POLI KIA', 3, 138, 1, 'OnSite', 45),
    (CURDATE(), 25, 'POLI UMUM', 10, 143, 0, 'OnSite', 47),
    (CURDATE(), 26, 'POLI GIGI', 4, 301, 0, 'OnSite', 49);

-- Earlier days: twelve registrations a day, the clinic fitting the patient's age and sex.
INSERT INTO demo_reg (hari, deskno, poli, nopoli, pasien, tahap, asal, menit)
SELECT x.hari, x.r, x.poli, ROW_NUMBER() OVER (PARTITION BY x.hari, x.poli ORDER BY x.r), x.pasien, x.tahap,
       x.asal, x.menit
  FROM (SELECT y.hari, y.r, y.pasien, y.tahap, y.asal, y.menit,
               CASE WHEN y.usia < 5 THEN 'POLI MTBS'
                    WHEN y.usia >= 60 THEN IF(y.r % 3 = 0, 'POLI UMUM', 'POLI LANSIA')
                    ELSE ELT(1 + (y.r + y.d) % 5, 'POLI UMUM', 'POLI GIGI', IF(y.perempuan, 'POLI KIA', 'POLI UMUM'),
                             'POLI UMUM', 'LABORAT') END AS poli
          FROM (SELECT d.seq AS d, CURDATE() - INTERVAL d.seq DAY AS hari, r.seq AS r,
                       1 + (d.seq * 89 + r.seq * 23) % 300 AS pasien,
                       TIMESTAMPDIFF(YEAR, NULLIF(p.tgl_lahir, '0000-00-00'), CURDATE()) AS usia,
                       p.sex_id = 2 AS perempuan,
                       IF(r.seq = 7, 9, IF(r.seq = 10, 4, 3)) AS tahap,
                       ELT(1 + r.seq % 4, 'OnSite', 'OnSite', 'Online', 'M-JKN') AS asal,
                       r.seq * 11 AS menit
                  FROM seq_1_to_3 d
                  JOIN seq_1_to_12 r
                  JOIN patients p ON p.id = LPAD(1 + (d.seq * 89 + r.seq * 23) % 300, 6, '0')) y) x;

UPDATE demo_reg g
  JOIN bpjs_polyclinics_puskesmas m ON m.nmpoli = g.poli
   SET g.kode = CONCAT(IF(m.polisakit = '1', m.nomerurut, CHAR(ASCII(m.nomerurut) + 15)), LPAD(g.nopoli, 3, '0')),
       g.poli_id = m.kdPoliAntrian,
       g.polisakit = m.polisakit,
       g.kdpoli = m.kdpoli_bpjs,
       g.dokter = m.kddoktermjkn,
       g.t0 = g.hari + INTERVAL 450 + g.menit MINUTE;

UPDATE demo_reg g
  JOIN patients p ON p.id = LPAD(g.pasien, 6, '0')
  JOIN typepatients t ON t.id = p.typepatient_id
   SET g.pid = p.id,
       g.jenis = t.jenis,
       g.bpjs = t.bpjs,
       g.kartu = p.no_kartu,
       g.umur = IFNULL(TIMESTAMPDIFF(YEAR, NULLIF(p.tgl_lahir, '0000-00-00'), g.hari), '');

-- Mobile bookings come only from insured patients.
UPDATE demo_reg SET asal = 'OnSite' WHERE asal = 'M-JKN' AND bpjs = 0;

UPDATE demo_reg g
  JOIN patients p ON p.id = g.pid
   SET g.nama = CONCAT(CASE g.asal WHEN 'Online' THEN '(Online) ' WHEN 'M-JKN' THEN '(M-JKN) ' ELSE '' END, p.nama);

-- Queue rows: desk, clinic, pharmacy, cashier.
INSERT INTO finger_unit (kode_poli, poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID, status, NoUrut, kode,
                         kasir, obat, JenisPasien, umur, NoKartu, printer, poli_rujukan, urutnunggu,
                         antreanterakhir, flag_jkn)
SELECT kode, IF(tahap = 9, 'tidak ada', poli), deskno, pid, nama, DATE_FORMAT(hari, '%Y-%m-%d'), 'Pendaftaran',
       CASE tahap WHEN 0 THEN 'Belum' WHEN 9 THEN 'tidak ada' ELSE 'sudah' END, deskno, kode,
       'Belum', 'Belum', jenis, umur, kartu, 'Belum', 'Pendaftaran',
       IF(asal = 'M-JKN', GREATEST(nopoli - 2, 0), ''), '', IF(asal = 'M-JKN', '1', '')
  FROM demo_reg ORDER BY hari, deskno;

INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID, status, NoUrut, kode,
                         kasir, obat, JenisPasien, umur, NoKartu, printer, poli_rujukan, urutnunggu)
SELECT CASE WHEN tahap = 9 THEN 'tidak ada' WHEN tahap >= 1 THEN 'sudah' ELSE poli END,
       kode, pid, nama, DATE_FORMAT(hari, '%Y-%m-%d'), poli,
       CASE WHEN tahap = 9 THEN 'tidak ada' WHEN tahap >= 2 THEN 'sudah' ELSE 'Belum' END, nopoli, kode,
       IF(tahap BETWEEN 2 AND 4, 'sudah', 'Belum'), IF(tahap BETWEEN 2 AND 4, 'sudah', 'Belum'),
       jenis, umur, kartu, 'Belum', poli, IF(asal = 'M-JKN', GREATEST(nopoli - 2, 0), '')
  FROM demo_reg ORDER BY hari, deskno;

INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID, status, NoUrut, kode,
                         kasir, obat, JenisPasien, umur, NoKartu)
SELECT IF(tahap = 9, 'tidak ada', poli), kode, pid, nama, DATE_FORMAT(hari, '%Y-%m-%d'), 'Obat',
       CASE WHEN tahap = 9 THEN 'tidak ada' WHEN tahap = 4 THEN 'Tidak' WHEN tahap >= 2 THEN 'sudah' ELSE 'Belum' END,
       deskno, kode, IF(tahap IN (3, 4), 'sudah', 'Belum'), IF(tahap = 3, 'sudah', 'Belum'), jenis, umur, kartu
  FROM demo_reg ORDER BY hari, deskno;

INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID, status, NoUrut, kode,
                         kasir, obat, JenisPasien, umur, NoKartu)
SELECT IF(tahap = 9, 'tidak ada', poli), kode, pid, nama, DATE_FORMAT(hari, '%Y-%m-%d'), 'Kasir',
       CASE WHEN tahap = 9 THEN 'tidak ada' WHEN tahap >= 2 THEN 'sudah' ELSE 'Belum' END,
       deskno, kode, IF(tahap IN (3, 4), 'sudah', 'Belum'), 'Belum', jenis, umur, kartu
  FROM demo_reg ORDER BY hari, deskno;

-- Marks and notes on today's tickets.
SET @hari = DATE_FORMAT(CURDATE(), '%Y-%m-%d');
UPDATE finger_unit SET flag_panggil = '1', keterangan = 'hadir'
 WHERE TanggalFingger = @hari AND kode = 'D002' AND NoKartu <> '';
UPDATE finger_unit SET flag_panggil = '2', flag_batal = '1', keterangan = 'tidak hadir'
 WHERE TanggalFingger = @hari AND kode = 'P003';
UPDATE finger_unit SET keterangan = 'Rujuk balik RSUD, bawa surat kontrol'
 WHERE TanggalFingger = @hari AND kode = 'A005';
UPDATE finger_unit SET flag = 'Ya-Lansia, pakai kursi roda'
 WHERE TanggalFingger = @hari AND kode = 'A010';
UPDATE finger_unit SET flag = 'Tidak'
 WHERE TanggalFingger = @hari AND kode IN ('A001', 'A002', 'B001');
UPDATE finger_unit SET printer = 'medium'
 WHERE TanggalFingger = @hari AND kode = 'B002' AND UnitID = 'Pendaftaran';
UPDATE finger_unit SET printer = 'basic'
 WHERE TanggalFingger = @hari AND kode = 'A008' AND UnitID = 'Pendaftaran';

-- Emergency unit: tickets from the outside ticket machine, clinic rows only.
INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID, status, NoUrut, kode,
                         kasir, obat, JenisPasien, umur, NoKartu, printer, poli_rujukan)
SELECT 'UGD', CONCAT('U00', s.seq), IF(s.seq = 1, '000019', ''), IF(s.seq = 1, p.nama, ''),
       @hari, 'UGD', IF(s.seq = 1, 'sudah', 'Belum'), s.seq, CONCAT('U00', s.seq), 'Belum', 'Belum',
       IF(s.seq = 1, 'JAMKESDA', ''), IF(s.seq = 1, TIMESTAMPDIFF(YEAR, p.tgl_lahir, CURDATE()), ''),
       IF(s.seq = 1, p.no_kartu, ''), 'Belum', 'UGD'
  FROM seq_1_to_2 s JOIN patients p ON p.id = '000019';

-- Service log: registration, desk call, clinic call, pharmacy call, cashier call and finish.
INSERT INTO finger_laporan (nama, idpasien, kode, tanggal, test)
SELECT 'Daftar', pid, kode, t0, asal FROM demo_reg ORDER BY t0;

INSERT INTO finger_laporan (nama, idpasien, kode, tanggal, finish, test)
SELECT x.nama, x.pid, x.kode, x.tanggal, x.finish, ''
  FROM (SELECT 'pendaftaran' AS nama, pid, LOWER(kode) AS kode, t0 + INTERVAL 4 MINUTE AS tanggal,
               NULL AS finish
          FROM demo_reg WHERE tahap >= 1
        UNION ALL
        SELECT LOWER(poli), pid, LOWER(kode), t0 + INTERVAL 21 MINUTE, NULL
          FROM demo_reg WHERE tahap >= 2
        UNION ALL
        SELECT 'obat', pid, LOWER(kode), t0 + INTERVAL 44 MINUTE, NULL
          FROM demo_reg WHERE tahap = 3
        UNION ALL
        SELECT 'kasir', pid, LOWER(kode), t0 + INTERVAL 49 MINUTE, t0 + INTERVAL 52 MINUTE
          FROM demo_reg WHERE tahap IN (3, 4)) x
 ORDER BY x.tanggal;

-- Call records; the display program has shown all but each counter's last call of today.
INSERT INTO finger_loket (Tanggal, NoUrut, UnitID, Status, kode, unit, update_at, tv)
SELECT x.hari, x.nourut, x.counter, 'sudah', x.kode, x.unit, TIME(x.waktu), x.tv
  FROM (SELECT hari, deskno AS nourut, IF(deskno % 2 = 1, '99', '96') AS counter, kode, 'Pendaftaran' AS unit,
               t0 + INTERVAL 4 MINUTE AS waktu, '1' AS tv
          FROM demo_reg WHERE tahap >= 1
        UNION ALL
        SELECT hari, nopoli, poli_id, kode, poli, t0 + INTERVAL 21 MINUTE, '2'
          FROM demo_reg WHERE tahap >= 2
        UNION ALL
        SELECT hari, deskno, '97', kode, 'Obat', t0 + INTERVAL 44 MINUTE, '3'
          FROM demo_reg WHERE tahap = 3
        UNION ALL
        SELECT hari, deskno, IF(deskno % 3 = 0, '95', '98'), kode, 'Kasir', t0 + INTERVAL 49 MINUTE, '3'
          FROM demo_reg WHERE tahap IN (3, 4)) x
 ORDER BY x.waktu;

UPDATE finger_loket l
  JOIN (SELECT UnitID, MAX(id) AS id FROM finger_loket WHERE Tanggal = CURDATE() GROUP BY UnitID) last_call
    ON last_call.id = l.id
   SET l.Status = 'belum';

-- Each counter's display line shows its last call of today.
UPDATE arduino a
  JOIN (SELECT l.UnitID, l.kode, g.nama, g.pid
          FROM finger_loket l
          JOIN (SELECT UnitID, MAX(id) AS id FROM finger_loket WHERE Tanggal = CURDATE() GROUP BY UnitID) m
            ON m.id = l.id
          JOIN demo_reg g ON g.hari = l.Tanggal AND g.kode = l.kode) c ON c.UnitID = a.id_unit
   SET a.noantrian = UPPER(c.kode),
       a.loket = CONCAT(SUBSTRING_INDEX(a.loket, ' - ', 1), ' - ', IF(c.nama = '', 'Pasien', c.nama));

-- ---------------------------------------------------------------------------------
-- Visits of the patients handed over to the information system, with their history,
-- fee, insurance registration, laboratory request and prescription.
-- ---------------------------------------------------------------------------------

INSERT INTO visits (patient_id, tanggal, poscheck_id, entry_id, nama_kk, nama, work_id, alamat, orchard_id,
                    village_id, harilahir, bulanlahir, umur, groupage_id, groupvisit_id, typepatient_id, action_id,
                    consignor_id, sex_id, unit_id, no_kartu, NIK, minggunya, bulannya, tahunnya, kunj_sakit,
                    education_id, gakin, bpjs_polyclinic_kdPoli, ppk_cocok, worker_id, polireference_id,
                    hospital_id)
SELECT p.id, g.hari, IF(g.poli = 'IMUNISASI', 5, 1), IF(g.deskno % 2 = 1, 7, 8), p.nama_kk, p.nama, p.work_id,
       p.alamat, p.orchard_id, p.village_id,
       a.hari_, a.bulan_, a.tahun_,
       CASE WHEN a.tahun_ IS NULL THEN NULL
            WHEN a.tahun_ = 0 AND a.bulan_ = 0 AND a.hari_ <= 7 THEN 1
            WHEN a.tahun_ = 0 AND a.bulan_ = 0 THEN 2
            WHEN a.tahun_ = 0 THEN 3
            WHEN a.tahun_ <= 4 THEN 4
            WHEN a.tahun_ <= 9 THEN 5
            WHEN a.tahun_ <= 14 THEN 6
            WHEN a.tahun_ <= 19 THEN 7
            WHEN a.tahun_ <= 44 THEN 8
            WHEN a.tahun_ <= 54 THEN 9
            WHEN a.tahun_ <= 59 THEN 10
            WHEN a.tahun_ <= 69 THEN 11
            ELSE 12 END,
       IF(g.pasien % 4 = 0, 1, 2), p.typepatient_id,
       IF(g.hari < CURDATE() AND g.deskno = 5, 2, 1),
       CASE WHEN g.asal = 'M-JKN' THEN 1 WHEN g.pasien % 5 = 0 THEN 2 ELSE 1 END,
       p.sex_id, g.poli_id, p.no_kartu, p.nik,
       LPAD(WEEK(g.hari, 3), 2, '0'), LPAD(MONTH(g.hari), 2, '0'), YEAR(g.hari), g.polisakit, 0, t.gakin,
       IF(t.bpjs = 1, g.kdpoli, NULL), IF(t.bpjs = 1, 0, NULL),
       IF(g.tahap BETWEEN 2 AND 4,
          CASE g.poli WHEN 'POLI GIGI' THEN 3 WHEN 'POLI KIA' THEN 4 WHEN 'POLI KB' THEN 4 WHEN 'LABORAT' THEN 10
                      WHEN 'POLI LANSIA' THEN 2 WHEN 'POLI MTBS' THEN 2 ELSE 1 END, NULL),
       IF(g.hari < CURDATE() AND g.deskno = 5, 1, NULL),
       IF(g.hari < CURDATE() AND g.deskno = 5, 1, NULL)
  FROM demo_reg g
  JOIN patients p ON p.id = g.pid
  JOIN typepatients t ON t.id = p.typepatient_id
  JOIN (SELECT r.hari, r.deskno,
               TIMESTAMPDIFF(YEAR, NULLIF(pp.tgl_lahir, '0000-00-00'), r.hari) AS tahun_,
               TIMESTAMPDIFF(MONTH, NULLIF(pp.tgl_lahir, '0000-00-00'), r.hari) % 12 AS bulan_,
               DATEDIFF(r.hari, NULLIF(pp.tgl_lahir, '0000-00-00')
                        + INTERVAL TIMESTAMPDIFF(MONTH, NULLIF(pp.tgl_lahir, '0000-00-00'), r.hari) MONTH) AS hari_
          FROM demo_reg r JOIN patients pp ON pp.id = r.pid) a ON a.hari = g.hari AND a.deskno = g.deskno
 WHERE g.tahap >= 1
 ORDER BY g.hari, g.deskno;

UPDATE demo_reg g JOIN visits v ON v.patient_id = g.pid AND v.tanggal = g.hari SET g.visit_id = v.id;

INSERT INTO histories (visit_id, waktu_datang, urut, petugas_medis, bayar, waktu_dilayani, waktu_terima_obat)
SELECT g.visit_id, g.t0 + INTERVAL 8 MINUTE,
       ROW_NUMBER() OVER (PARTITION BY g.hari ORDER BY g.deskno),
       w.nama, h.bayar,
       IF(g.tahap BETWEEN 2 AND 4, g.t0 + INTERVAL 36 MINUTE, NULL),
       IF(g.tahap = 3, g.t0 + INTERVAL 47 MINUTE, NULL)
  FROM demo_reg g
  JOIN visits v ON v.id = g.visit_id
  LEFT JOIN workers w ON w.id = v.entry_id
  JOIN healthcenters h ON h.id = 1
 ORDER BY g.hari, g.deskno;

INSERT INTO expenses (visit_id, tarif_id, frekuensi, jumlah, bayar, js, jp, jb)
SELECT v.id, tr.id, 1, IF(t.bayar = 1, tr.js + tr.jp + tr.jb, 0), t.bayar, tr.js, tr.jp, tr.jb
  FROM visits v
  JOIN typepatients t ON t.id = v.typepatient_id
  JOIN tariffs tr ON tr.id = 1
 ORDER BY v.id;

INSERT INTO bpjs_registrations (visit_id, tgldaftar, nokartu, kdpoli, kunjsakit, last_try, sent, rawatInap)
SELECT v.id, v.tanggal, v.no_kartu, v.bpjs_polyclinic_kdPoli, v.kunj_sakit,
       IF(v.tanggal < CURDATE(), v.tanggal + INTERVAL 15 HOUR, '0000-00-00 00:00:00'),
       IF(v.tanggal < CURDATE(), v.tanggal + INTERVAL 15 HOUR, '0000-00-00 00:00:00'),
       '10'
  FROM visits v
  JOIN typepatients t ON t.id = v.typepatient_id
 WHERE t.bpjs = 1
 ORDER BY v.id;

INSERT INTO visitlabs (patient_id, visit_id, datetime_register, periksa)
SELECT v.patient_id, v.id, g.t0 + INTERVAL 9 MINUTE, IF(g.tahap BETWEEN 3 AND 4, 1, 0)
  FROM demo_reg g JOIN visits v ON v.id = g.visit_id
 WHERE g.poli = 'LABORAT'
 ORDER BY v.id;

INSERT INTO recipes (visit_id)
SELECT g.visit_id FROM demo_reg g
 WHERE g.visit_id IS NOT NULL AND g.tahap IN (2, 3) AND g.poli <> 'LABORAT'
 ORDER BY g.hari, g.deskno;

-- ---------------------------------------------------------------------------------
-- Bookings: the ones behind the online and mobile registrations above, and pending
-- ones for today and tomorrow.
-- ---------------------------------------------------------------------------------

INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status, antrian,
                           flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
SELECT g.pid, IF(g.asal = 'M-JKN', g.kartu, NULL), p.nama, p.no_hp, g.hari - INTERVAL 1 + g.deskno % 3 DAY, g.hari,
       g.kdpoli, IF(g.asal = 'M-JKN', bp.nmPoli, g.poli), IF(g.asal = 'M-JKN', '2', '1'),
       LPAD(ROW_NUMBER() OVER (PARTITION BY g.hari, g.asal ORDER BY g.deskno), 3, '0'),
       'sudah', g.kode, IF(g.asal = 'M-JKN', 'Booking Mobile JKN', 'Daftar online'),
       g.nopoli, GREATEST(g.nopoli - 2, 0), IF(g.nopoli > 1, CONCAT(LEFT(g.kode, 1), LPAD(g.nopoli - 1, 3, '0')), ''),
       g.dokter
  FROM demo_reg g
  JOIN patients p ON p.id = g.pid
  JOIN bpjs_polyclinics bp ON bp.kdPoli = g.kdpoli
 WHERE g.asal IN ('Online', 'M-JKN')
 ORDER BY g.hari, g.deskno;

-- Pending: desk-channel bookings ("1") today and tomorrow, mobile bookings ("2") today and
-- tomorrow, one of them for a card that no patient holds.
INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status, antrian,
                           flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
SELECT p.id, IF(x.status = '2', p.no_kartu, NULL), p.nama, p.no_hp, CURDATE() - INTERVAL 1 DAY,
       CURDATE() + INTERVAL x.besok DAY, m.kdpoli_bpjs, IF(x.status = '2', bp.nmPoli, x.poli), x.status, x.antrian,
       'Belum', '', IF(x.status = '2', 'Booking Mobile JKN', 'Daftar online'), x.angka, x.sisa, '', m.kddoktermjkn
  FROM (SELECT 150 AS pasien, 'POLI UMUM' AS poli, '1' AS status, 0 AS besok, '004' AS antrian, '11' AS angka, '3' AS sisa
        UNION ALL SELECT 161, 'POLI GIGI', '1', 0, '005', '5', '1'
        UNION ALL SELECT 175, 'POLI KIA', '1', 0, '006', '4', '1'
        UNION ALL SELECT 182, 'POLI UMUM', '1', 1, '001', '1', '0'
        UNION ALL SELECT 190, 'POLI LANSIA', '1', 1, '002', '1', '0'
        UNION ALL SELECT 201, 'POLI GIGI', '1', 1, '003', '1', '0'
        UNION ALL SELECT 214, 'POLI KB', '1', 1, '004', '1', '0'
        UNION ALL SELECT 206, 'POLI UMUM', '2', 0, '004', '11', '3'
        UNION ALL SELECT 208, 'POLI GIGI', '2', 1, '001', '1', '0'
        UNION ALL SELECT 233, 'POLI UMUM', '2', 1, '002', '2', '1') x
  JOIN patients p ON p.id = LPAD(x.pasien, 6, '0')
  JOIN bpjs_polyclinics_puskesmas m ON m.nmpoli = x.poli
  JOIN bpjs_polyclinics bp ON bp.kdPoli = m.kdpoli_bpjs
 ORDER BY x.status, x.besok, x.antrian;

INSERT INTO finger_online (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, status, antrian,
                           flag, no_apm, pesan, angka_antrian, sisa_antrian, no_antrian_terakhir, kodedoktermjkn)
VALUES ('', '0001999000123', 'Yayat Supriatna', '085722001122', CURDATE() - INTERVAL 1 DAY, CURDATE() + INTERVAL 1 DAY,
        '001', 'UMUM', '2', '003', 'Belum', '', 'Booking Mobile JKN', '3', '2', '', '438101'),
       ('', '0001999000456', 'Neneng Sumarni', '081320003344', CURDATE() - INTERVAL 3 DAY, CURDATE() - INTERVAL 2 DAY,
        '002', 'GIGI & MULUT', '2', '009', 'Batal', '', 'Booking Mobile JKN', '9', '4', '', '438102');

-- Bookings taken over by the desks.
INSERT INTO finger_online_pasien (patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, poli, pesan,
                                  no_apm, status, antrian, flag, angka_antrian, sisa_antrian, no_antrian_terakhir)
SELECT o.patient_id, IFNULL(o.no_bpjs, ''), o.nama, o.no_hp, o.tgl_sms, o.tgl_kunjungan,
       IF(o.status = '1', g.poli_id, o.unit_id), o.poli, IF(o.status = '1', 'Online', 'BPJS'),
       o.no_apm, o.status, o.antrian, 'sudah', o.angka_antrian, o.sisa_antrian, o.no_antrian_terakhir
  FROM finger_online o
  JOIN demo_reg g ON g.hari = o.tgl_kunjungan AND g.kode = o.no_apm
 WHERE o.flag = 'sudah'
 ORDER BY o.id;

INSERT INTO finger_online_non (patient_id, nama, no_hp, tgl_kunjungan, antrian, no_bpjs, unit_id, poli, tgl_sms, flag,
                               keterangan, no_apm)
SELECT patient_id, nama, no_hp, tgl_kunjungan, antrian, no_bpjs, unit_id, poli, tgl_sms, 'Belum', 'reqbpjs-3', ''
  FROM finger_online WHERE flag = 'Batal';

DROP TEMPORARY TABLE demo_reg;
