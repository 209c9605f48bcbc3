-- Stored procedures of the self-service machine: the queue rows of a checked-in mobile
-- booking, and the insured visit with the rows that hang on it. Load after schema.sql.
--
-- Both run as one transaction: either every row is written or none, and the error
-- reaches the caller. They are created under the same relaxed sql_mode as the desk
-- client's session, so they accept the same values as the client's own inserts
-- (empty text in a number column becomes 0); dates are checked, because a row on an
-- unreadable day would silently drop out of every day's list.
-- START TRANSACTION inside them commits any transaction the caller still has open.

SET NAMES utf8mb4;
SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION';

DELIMITER //

DROP PROCEDURE IF EXISTS SPinsertFingerUnitJKN //

-- Writes the four queue rows of a mobile booking: registration desk (with flag_jkn "1"),
-- clinic, pharmacy and cashier, all "Belum" and sharing the queue code. p_tanggal is the
-- visit day "yyyy-mm-dd" or now(); the rows get the day only. A number already taken at
-- the desk or at the clinic that day is refused, so a code is never issued twice.
CREATE PROCEDURE SPinsertFingerUnitJKN(
    IN p_kode     VARCHAR(20),
    IN p_tanggal  VARCHAR(30),
    IN p_nopasien VARCHAR(20),
    IN p_nokartu  VARCHAR(64),
    IN p_nama     VARCHAR(255),
    IN p_umur     VARCHAR(5),
    IN p_jenis    VARCHAR(255),
    IN p_nodaftar VARCHAR(20),
    IN p_nopoli   VARCHAR(20),
    IN p_poli     VARCHAR(100))
MODIFIES SQL DATA
BEGIN
    DECLARE v_hari VARCHAR(10) DEFAULT LEFT(TRIM(IFNULL(p_tanggal, '')), 10);
    DECLARE v_tgl DATE DEFAULT NULL;
    DECLARE v_nodaftar INT DEFAULT NULL;
    DECLARE v_nopoli INT DEFAULT NULL;
    DECLARE v_terpakai INT DEFAULT 0;
    DECLARE v_nunggu INT DEFAULT 0;
    DECLARE v_terakhir VARCHAR(20) DEFAULT '';
    DECLARE v_pesan VARCHAR(255) DEFAULT '';
    IF v_hari REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN
        SET v_tgl = CAST(v_hari AS DATE);
    END IF;
    IF v_tgl IS NULL OR YEAR(v_tgl) = 0 OR MONTH(v_tgl) = 0 OR DAYOFMONTH(v_tgl) = 0 THEN
        SET v_pesan = CONCAT('Tanggal antrian tidak valid: ', IFNULL(p_tanggal, 'NULL'));
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
    END IF;
    IF TRIM(IFNULL(p_kode, '')) = '' THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Kode antrian kosong';
    END IF;
    IF TRIM(IFNULL(p_poli, '')) = '' THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nama poli kosong';
    END IF;
    IF IFNULL(p_nodaftar, '') NOT REGEXP '^[0-9]{1,9}$' OR IFNULL(p_nopoli, '') NOT REGEXP '^[0-9]{1,9}$' THEN
        SET v_pesan = CONCAT('Nomor urut tidak valid: pendaftaran "', IFNULL(p_nodaftar, 'NULL'),
                             '", poli "', IFNULL(p_nopoli, 'NULL'), '"');
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
    END IF;
    SET v_nodaftar = CAST(p_nodaftar AS UNSIGNED);
    SET v_nopoli = CAST(p_nopoli AS UNSIGNED);

    -- Every row or none.
    BEGIN
        DECLARE EXIT HANDLER FOR SQLEXCEPTION
        BEGIN
            ROLLBACK;
            RESIGNAL;
        END;

        START TRANSACTION;

        -- Locking reads: a second registration for the same desk or clinic waits here until
        -- this one has committed, then sees its rows.
        SELECT COUNT(*) INTO v_terpakai FROM finger_unit
         WHERE UnitID = 'Pendaftaran' AND TanggalFingger LIKE CONCAT(v_hari, '%') AND NoUrut = v_nodaftar
           FOR UPDATE;
        IF v_terpakai > 0 THEN
            SET v_pesan = CONCAT('Nomor pendaftaran ', v_nodaftar, ' tanggal ', v_hari, ' sudah dipakai');
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
        END IF;
        SELECT COUNT(*) INTO v_terpakai FROM finger_unit
         WHERE UnitID = p_poli AND TanggalFingger LIKE CONCAT(v_hari, '%') AND NoUrut = v_nopoli
           FOR UPDATE;
        IF v_terpakai > 0 THEN
            SET v_pesan = CONCAT('Nomor antrian ', v_nopoli, ' di ', p_poli, ' tanggal ', v_hari, ' sudah dipakai');
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
        END IF;

        -- Waiting tickets and the last code called at the clinic, as the desk's numbering reads them.
        SELECT COUNT(*) INTO v_nunggu FROM finger_unit
         WHERE status = 'Belum' AND UnitID = p_poli AND TanggalFingger LIKE CONCAT(v_hari, '%');
        SET v_terakhir = IFNULL((SELECT kode FROM finger_loket
                                  WHERE unit = p_poli AND Tanggal = v_tgl
                                  ORDER BY kode DESC LIMIT 1), '');

        INSERT INTO finger_unit (kode_poli, poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID,
                                 status, NoUrut, kode, kasir, obat, JenisPasien, umur, NoKartu, printer,
                                 poli_rujukan, urutnunggu, antreanterakhir, flag_jkn)
        VALUES (p_kode, p_poli, p_nodaftar, p_nopasien, p_nama, v_hari, 'Pendaftaran',
                'Belum', v_nodaftar, p_kode, 'Belum', 'Belum', p_jenis, p_umur, p_nokartu, 'Belum',
                'Pendaftaran', v_nunggu, v_terakhir, '1');

        INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID,
                                 status, NoUrut, kode, kasir, obat, JenisPasien, umur, NoKartu, printer,
                                 poli_rujukan, urutnunggu, antreanterakhir)
        VALUES (p_poli, p_kode, p_nopasien, p_nama, v_hari, p_poli,
                'Belum', v_nopoli, p_kode, 'Belum', 'Belum', p_jenis, p_umur, p_nokartu, 'Belum',
                p_poli, v_nunggu, v_terakhir);

        INSERT INTO finger_unit (poli, NoIndex, NoPasien, NamaPasien, TanggalFingger, UnitID,
                                 status, NoUrut, kode, kasir, obat, JenisPasien, umur, NoKartu)
        VALUES (p_poli, p_kode, p_nopasien, p_nama, v_hari, 'Obat',
                'Belum', v_nodaftar, p_kode, 'Belum', 'Belum', p_jenis, p_umur, p_nokartu),
               (p_poli, p_kode, p_nopasien, p_nama, v_hari, 'Kasir',
                'Belum', v_nodaftar, p_kode, 'Belum', 'Belum', p_jenis, p_umur, p_nokartu);

        COMMIT;
    END;
END //

DROP PROCEDURE IF EXISTS SPapmsimpus //

-- Registers an insured visit: the visit row, then its history (arrival time
-- p_waktu_datang, next arrival number of that day), registration fee, insurance
-- registration and, for the laboratory (clinic named exactly LABORAT or LAB), the
-- laboratory request. The satellites carry the id of the visit inserted here.
CREATE PROCEDURE SPapmsimpus(
    IN p_patient_id     VARCHAR(20),
    IN p_tanggal        VARCHAR(30),
    IN p_poscheck_id    VARCHAR(20),
    IN p_entry_id       VARCHAR(20),
    IN p_nama_kk        VARCHAR(255),
    IN p_nama           VARCHAR(255),
    IN p_work_id        VARCHAR(20),
    IN p_alamat         VARCHAR(255),
    IN p_orchard_id     VARCHAR(20),
    IN p_village_id     VARCHAR(20),
    IN p_harilahir      VARCHAR(20),
    IN p_bulanlahir     VARCHAR(20),
    IN p_umur           VARCHAR(20),
    IN p_groupage_id    VARCHAR(20),
    IN p_groupvisit_id  VARCHAR(20),
    IN p_typepatient_id VARCHAR(20),
    IN p_action_id      VARCHAR(20),
    IN p_consignor_id   VARCHAR(20),
    IN p_sex_id         VARCHAR(20),
    IN p_unit_id        VARCHAR(20),
    IN p_no_kartu       VARCHAR(255),
    IN p_nik            VARCHAR(30),
    IN p_minggunya      VARCHAR(10),
    IN p_bulannya       VARCHAR(10),
    IN p_tahunnya       VARCHAR(10),
    IN p_kunj_sakit     VARCHAR(10),
    IN p_education_id   VARCHAR(20),
    IN p_gakin          VARCHAR(10),
    IN p_kdpoli_bpjs    VARCHAR(10),
    IN p_ppk_cocok      VARCHAR(10),
    IN p_bayar          VARCHAR(10),
    IN p_waktu_datang   VARCHAR(30))
MODIFIES SQL DATA
BEGIN
    DECLARE v_tgl DATE DEFAULT NULL;
    DECLARE v_datang DATETIME DEFAULT NULL;
    DECLARE v_visit INT DEFAULT NULL;
    DECLARE v_urut INT DEFAULT 1;
    DECLARE v_pesan VARCHAR(255) DEFAULT '';
    IF TRIM(IFNULL(p_tanggal, '')) REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN
        SET v_tgl = CAST(TRIM(p_tanggal) AS DATE);
    END IF;
    IF v_tgl IS NULL OR YEAR(v_tgl) = 0 OR MONTH(v_tgl) = 0 OR DAYOFMONTH(v_tgl) = 0 THEN
        SET v_pesan = CONCAT('Tanggal kunjungan tidak valid: ', IFNULL(p_tanggal, 'NULL'));
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
    END IF;
    IF TRIM(IFNULL(p_waktu_datang, '')) REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?$' THEN
        SET v_datang = CAST(TRIM(p_waktu_datang) AS DATETIME);
    END IF;
    IF v_datang IS NULL OR YEAR(v_datang) = 0 OR MONTH(v_datang) = 0 OR DAYOFMONTH(v_datang) = 0 THEN
        SET v_pesan = CONCAT('Waktu datang tidak valid: ', IFNULL(p_waktu_datang, 'NULL'));
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_pesan;
    END IF;

    -- Every row or none.
    BEGIN
        DECLARE EXIT HANDLER FOR SQLEXCEPTION
        BEGIN
            ROLLBACK;
            RESIGNAL;
        END;

        START TRANSACTION;

        INSERT INTO visits (patient_id, tanggal, poscheck_id, entry_id, nama_kk, nama, work_id, alamat,
                            orchard_id, village_id, harilahir, bulanlahir, umur, groupage_id, groupvisit_id,
                            typepatient_id, action_id, consignor_id, sex_id, unit_id, no_kartu, NIK,
                            minggunya, bulannya, tahunnya, kunj_sakit, education_id, gakin,
                            bpjs_polyclinic_kdPoli, ppk_cocok)
        VALUES (p_patient_id, v_tgl, p_poscheck_id, p_entry_id, p_nama_kk, p_nama, p_work_id, p_alamat,
                p_orchard_id, p_village_id, p_harilahir, p_bulanlahir, p_umur, p_groupage_id, p_groupvisit_id,
                p_typepatient_id, p_action_id, p_consignor_id, p_sex_id, p_unit_id, p_no_kartu, p_nik,
                p_minggunya, p_bulannya, p_tahunnya, p_kunj_sakit, p_education_id, p_gakin,
                p_kdpoli_bpjs, p_ppk_cocok);
        SET v_visit = LAST_INSERT_ID();

        -- Arrival order: locking read over the day's range, so two registrations of the
        -- same day cannot take the same number.
        SELECT IFNULL(MAX(urut), 0) + 1 INTO v_urut FROM histories
         WHERE waktu_datang >= DATE(v_datang) AND waktu_datang < DATE(v_datang) + INTERVAL 1 DAY
           FOR UPDATE;

        INSERT INTO histories (visit_id, waktu_datang, urut, petugas_medis, bayar)
        SELECT v.id, v_datang, v_urut, w.nama, p_bayar
          FROM visits v LEFT JOIN workers w ON w.id = v.entry_id
         WHERE v.id = v_visit;

        INSERT INTO expenses (visit_id, tarif_id, frekuensi, jumlah, bayar, js, jp, jb)
        SELECT v.id, t.id, 1, IF(tp.bayar = 1, t.js + t.jp + t.jb, 0), tp.bayar, t.js, t.jp, t.jb
          FROM visits v
          LEFT JOIN typepatients tp ON tp.id = v.typepatient_id
          JOIN healthcenters h
          LEFT JOIN tariffs t ON t.id = h.administrasi_pasien
         WHERE v.id = v_visit
         ORDER BY h.id
         LIMIT 1;

        INSERT INTO bpjs_registrations (visit_id, tgldaftar, nokartu, kdpoli, kunjsakit, last_try, sent, rawatInap)
        SELECT id, tanggal, no_kartu, bpjs_polyclinic_kdPoli, kunj_sakit,
               '0000-00-00 00:00:00', '0000-00-00 00:00:00', '10'
          FROM visits
         WHERE id = v_visit;

        INSERT INTO visitlabs (patient_id, visit_id, datetime_register, periksa)
        SELECT v.patient_id, v.id, NOW(), 0
          FROM visits v JOIN units u ON u.id = v.unit_id
         WHERE v.id = v_visit AND BINARY u.unit IN ('LABORAT', 'LAB');

        COMMIT;
    END;
END //

DELIMITER ;
