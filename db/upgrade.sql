-- Indexes the desk relies on for speed: with them every daily statement reads only
-- that day's rows, however many years of history the tables hold. Without them the desk works,
-- slower (README): with 8 desks >1 s a press from 100,000 queue rows, 7 s and some registrations refused at 500,000. The one column added is INVISIBLE.
--
-- Apply to an existing database, when the desks are idle (after hours):
--     mariadb --skip-column-names <db> < db/upgrade.sql
--     (or: mysql --skip-column-names <db> < db/upgrade.sql)
-- The account needs ALTER and INDEX on the tables, SELECT on finger_laporan (to
-- read its columns) and CREATE ROUTINE on the database: the file makes three
-- helper procedures (desk_upgrade_*) and drops them at its end; the server gives
-- their maker EXECUTE and ALTER ROUTINE on them (automatic_sp_privileges, on by
-- default). It prints one line per table it changed or could not change, and a
-- last line: "db/upgrade.sql: done", exit status 0, only when every index and the
-- column are there as defined here; otherwise what is left and what to do first,
-- then an error, so that the exit status is 1.
--
-- Each index (and the column) is added only when the table has none of that name,
-- so a second run, or a database that already has some of them, changes nothing
-- more; an index or column of that name defined otherwise is kept and named, and
-- the run is not done until it is dropped.
-- Each table's additions are built in one online pass (ALGORITHM=INPLACE,
-- LOCK=NONE): reads and writes go on meanwhile. The tables must be InnoDB; the
-- server refuses the online build on other engines (that table is named, the
-- others go on). Every ALTER first waits until no other session has a transaction
-- open on its table, and every statement on that table that arrives later waits
-- behind it: the wait is cut to 5 seconds here, after which that table is left
-- unchanged and named ("run db/upgrade.sql again") and the next table goes on.
-- A table that another session of this account is still altering (a run that was
-- killed: the server finishes its ALTER) is left to the next run.
-- A transaction that reads a table and then writes it while its ALTER waits may
-- be rolled back by the server as a deadlock: hence after hours.

SET SESSION lock_wait_timeout = 5;

-- A killed run leaves its procedures behind. DROP PROCEDURE IF EXISTS would need
-- ALTER ROUTINE even where there is nothing to drop, so each is first made (an
-- empty one, which its maker may drop) where it is missing, then dropped.
CREATE PROCEDURE IF NOT EXISTS desk_upgrade_index() BEGIN END;
CREATE PROCEDURE IF NOT EXISTS desk_upgrade_column() BEGIN END;
CREATE PROCEDURE IF NOT EXISTS desk_upgrade_table() BEGIN END;
DROP PROCEDURE desk_upgrade_index;
DROP PROCEDURE desk_upgrade_column;
DROP PROCEDURE desk_upgrade_table;

SET @desk_upgrade_add = NULL, @desk_upgrade_names = NULL, @desk_upgrade_again = NULL,
    @desk_upgrade_kept = NULL, @desk_upgrade_held = NULL;

DELIMITER //

-- Notes an index for the table's next ALTER unless the table has an index of that
-- name; one of that name on other columns is kept, said so, and left to the site.
CREATE PROCEDURE desk_upgrade_index(tbl VARCHAR(64), idx VARCHAR(64), cols VARCHAR(255))
    SQL SECURITY INVOKER
BEGIN
    DECLARE existing VARCHAR(1024);
    SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index SEPARATOR ', ') INTO existing
        FROM information_schema.statistics
        WHERE table_schema = DATABASE() AND table_name = tbl AND index_name = idx;
    IF existing IS NULL THEN
        SET @desk_upgrade_add = CONCAT_WS(', ', @desk_upgrade_add, CONCAT('ADD INDEX ', idx, ' (', cols, ')')),
            @desk_upgrade_names = CONCAT_WS(', ', @desk_upgrade_names, idx);
    ELSEIF LOWER(existing) <> LOWER(cols) THEN
        SET @desk_upgrade_kept = CONCAT_WS(', ', @desk_upgrade_kept, CONCAT('index ', tbl, '.', idx));
        SELECT CONCAT(tbl, ': kept its own index ', idx, ' on (', existing, '), not the upgrade''s on (',
                      cols, '); drop it and run db/upgrade.sql again to have the upgrade''s') AS upgrade;
    END IF;
END//

-- Notes a column for the table's next ALTER unless the table has one of that name;
-- one of that name computed otherwise (or not computed) is kept, like an index,
-- and the table gets nothing more: its indexes on the column would be built on
-- the site's, and shrunk to other columns when the site drops it.
-- information_schema shows an account a table's columns only with a right on
-- them (SELECT, say): without one, the column can be neither found nor checked,
-- and the table is left alone too.
CREATE PROCEDURE desk_upgrade_column(tbl VARCHAR(64), col VARCHAR(64), definition VARCHAR(255),
                                     computed_as VARCHAR(255))
    SQL SECURITY INVOKER
BEGIN
    DECLARE readable INT;
    DECLARE matching INT;
    DECLARE existing TEXT;
    SELECT COUNT(*), SUM(column_name = col), MAX(IF(column_name = col, IFNULL(generation_expression, ''), NULL))
        INTO readable, matching, existing
        FROM information_schema.columns
        WHERE table_schema = DATABASE() AND table_name = tbl;
    IF readable = 0 THEN
        SET @desk_upgrade_again = CONCAT_WS(',', @desk_upgrade_again, tbl),
            @desk_upgrade_held = CONCAT_WS(',', @desk_upgrade_held, tbl);
        SELECT CONCAT(tbl, ': not changed: this account sees none of its columns; grant it SELECT on ', tbl,
                      ' and run db/upgrade.sql again') AS upgrade;
    ELSEIF matching = 0 THEN
        SET @desk_upgrade_add = CONCAT_WS(', ', @desk_upgrade_add, CONCAT('ADD COLUMN ', col, ' ', definition)),
            @desk_upgrade_names = CONCAT_WS(', ', @desk_upgrade_names, col);
    ELSEIF LOWER(existing) <> LOWER(computed_as) THEN
        SET @desk_upgrade_kept = CONCAT_WS(', ', @desk_upgrade_kept, CONCAT('column ', tbl, '.', col)),
            @desk_upgrade_held = CONCAT_WS(',', @desk_upgrade_held, tbl);
        SELECT CONCAT(tbl, ': kept its own column ', col, ', not the upgrade''s (', definition,
                      '), and added nothing to the table; drop it and run db/upgrade.sql again to have the ',
                      'upgrade''s') AS upgrade;
    END IF;
END//

-- Adds what was noted for the table in one online ALTER. When it fails (a wait
-- past lock_wait_timeout, a refused right, another engine) the table is named
-- and the run goes on with the next one. A table that another session of this
-- account is altering (a killed run's ALTER, which the server finishes) would
-- hold this ALTER until it fails: it is left to the next run at once. MariaDB
-- shows that session's ALTER in the process list, MySQL the CALL around it.
CREATE PROCEDURE desk_upgrade_table(tbl VARCHAR(64))
    SQL SECURITY INVOKER
BEGIN
    DECLARE err_no INT;
    DECLARE err_text TEXT;
    DECLARE builder BIGINT;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        GET DIAGNOSTICS CONDITION 1 err_no = MYSQL_ERRNO, err_text = MESSAGE_TEXT;
        IF FIND_IN_SET(tbl, IFNULL(@desk_upgrade_again, '')) = 0 THEN
            SET @desk_upgrade_again = CONCAT_WS(',', @desk_upgrade_again, tbl);
        END IF;
        SELECT CONCAT(tbl, ': not changed: ',
                      CASE
                          WHEN builder IS NOT NULL THEN
                              CONCAT('an index is being built on it by another session (id ', builder,
                                     '); run db/upgrade.sql again when that has ended')
                          WHEN err_no = 1205 THEN
                              CONCAT('another session kept a transaction open on it for ', @@lock_wait_timeout,
                                     ' s; run db/upgrade.sql again')
                          ELSE CONCAT('error ', err_no, ': ', err_text, '; mend that and run db/upgrade.sql again')
                      END)
            AS upgrade;
    END;
    IF FIND_IN_SET(tbl, IFNULL(@desk_upgrade_held, '')) > 0 THEN
        SET @desk_upgrade_add = NULL, @desk_upgrade_names = NULL;
    END IF;
    SET @desk_upgrade_sql = CONCAT('ALTER TABLE ', tbl, ' ', @desk_upgrade_add, ', ALGORITHM=INPLACE, LOCK=NONE'),
        @desk_upgrade_done = @desk_upgrade_names, @desk_upgrade_add = NULL, @desk_upgrade_names = NULL;
    IF @desk_upgrade_sql IS NOT NULL THEN
        SELECT MIN(id) INTO builder FROM information_schema.processlist
            WHERE id <> CONNECTION_ID() AND db = DATABASE() AND command = 'Query'
              AND (info LIKE CONCAT('ALTER TABLE ', tbl, ' %')
                   OR info LIKE CONCAT('CALL desk_upgrade_table(''', tbl, ''')%'));
        IF builder IS NOT NULL THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'another session is altering the table';
        END IF;
        PREPARE desk_upgrade_alter FROM @desk_upgrade_sql;
        EXECUTE desk_upgrade_alter;
        DEALLOCATE PREPARE desk_upgrade_alter;
        SELECT CONCAT(tbl, ': added ', @desk_upgrade_done) AS upgrade;
    END IF;
END//

DELIMITER ;

-- Lists, calls, numbering and look-ups by code, clinic code, patient or card: each
-- equality first, the day (TanggalFingger like "yyyy-mm-dd%") second.
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_unit_day', 'UnitID, TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_rujukan_day', 'poli_rujukan, TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_kode_day', 'kode, TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_kodepoli_day', 'kode_poli, TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_day', 'TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_noindex', 'NoIndex');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_pasien_day', 'NoPasien, TanggalFingger');
CALL desk_upgrade_index('finger_unit', 'idx_finger_unit_kartu_day', 'NoKartu, TanggalFingger');
CALL desk_upgrade_table('finger_unit');

-- Calls of a day by counter or clinic; the display program's rows not yet shown.
CALL desk_upgrade_index('finger_loket', 'idx_finger_loket_day_unitid', 'Tanggal, UnitID');
CALL desk_upgrade_index('finger_loket', 'idx_finger_loket_unit_day', 'unit, Tanggal');
CALL desk_upgrade_index('finger_loket', 'idx_finger_loket_status', 'Status');
CALL desk_upgrade_table('finger_loket');

-- The service-time report: the day's log rows by time, and a code's or a patient's
-- rows of one day. hari is the day of tanggal, computed by the server; an equality on
-- it bounds a look-up by a patient or code taken from another table to that day, where
-- a range of tanggal would not. INVISIBLE: programs that insert by position or copy
-- with "select *" still see the seven columns they know. The desk names hari only
-- where it finds this column (MariaDB 10.3 or later, MySQL 8.0.23 or later).
CALL desk_upgrade_column('finger_laporan', 'hari', 'DATE AS (CAST(tanggal AS DATE)) VIRTUAL INVISIBLE',
                         'cast(`tanggal` as date)');
CALL desk_upgrade_table('finger_laporan');

CALL desk_upgrade_index('finger_laporan', 'idx_finger_laporan_kode', 'kode, tanggal');
CALL desk_upgrade_index('finger_laporan', 'idx_finger_laporan_kode_hari', 'kode, hari');
CALL desk_upgrade_index('finger_laporan', 'idx_finger_laporan_tanggal', 'tanggal');
CALL desk_upgrade_index('finger_laporan', 'idx_finger_laporan_pasien_hari', 'idpasien, hari, tanggal');
CALL desk_upgrade_table('finger_laporan');

-- A counter's display row, by counter id or by the service-point name it begins with.
CALL desk_upgrade_index('arduino', 'idx_arduino_id_unit', 'id_unit');
CALL desk_upgrade_index('arduino', 'idx_arduino_loket', 'loket');
CALL desk_upgrade_table('arduino');

-- Pending bookings, bookings of a day, and a booking by card, number or doctor of
-- its visit day.
CALL desk_upgrade_index('finger_online', 'idx_finger_online_pending', 'status, flag, tgl_kunjungan');
CALL desk_upgrade_index('finger_online', 'idx_finger_online_day', 'tgl_kunjungan, status');
CALL desk_upgrade_index('finger_online', 'idx_finger_online_kartu', 'no_bpjs, tgl_kunjungan');
CALL desk_upgrade_index('finger_online', 'idx_finger_online_antrian_day', 'antrian, tgl_kunjungan');
CALL desk_upgrade_index('finger_online', 'idx_finger_online_dokter_day', 'kodedoktermjkn, tgl_kunjungan');
CALL desk_upgrade_table('finger_online');

-- Taken bookings by number or card of the visit day.
CALL desk_upgrade_index('finger_online_pasien', 'idx_finger_online_pasien_antrian', 'antrian, tgl_kunjungan');
CALL desk_upgrade_index('finger_online_pasien', 'idx_finger_online_pasien_kartu', 'no_bpjs, tgl_kunjungan');
CALL desk_upgrade_table('finger_online_pasien');

-- Bookings the check-in could not serve, by card of the visit day.
CALL desk_upgrade_index('finger_online_non', 'idx_finger_online_non_kartu', 'no_bpjs, tgl_kunjungan');
CALL desk_upgrade_table('finger_online_non');

-- Look-ups by name.
CALL desk_upgrade_index('units_antrian', 'idx_units_antrian_unit', 'unit');
CALL desk_upgrade_table('units_antrian');

CALL desk_upgrade_index('units', 'idx_units_unit', 'unit');
CALL desk_upgrade_table('units');

-- Clinic mapping by name, insurer clinic or doctor code, and local unit ids.
CALL desk_upgrade_index('bpjs_polyclinics_puskesmas', 'idx_bpp_nmpoli', 'nmpoli');
CALL desk_upgrade_index('bpjs_polyclinics_puskesmas', 'idx_bpp_kdpoli_bpjs', 'kdpoli_bpjs');
CALL desk_upgrade_index('bpjs_polyclinics_puskesmas', 'idx_bpp_dokter', 'kddoktermjkn');
CALL desk_upgrade_index('bpjs_polyclinics_puskesmas', 'idx_bpp_puskesmas', 'kdPoli_puskesmas');
CALL desk_upgrade_index('bpjs_polyclinics_puskesmas', 'idx_bpp_antrian', 'kdPoliAntrian');
CALL desk_upgrade_table('bpjs_polyclinics_puskesmas');

CALL desk_upgrade_index('bpjs_polyclinics', 'idx_bpjs_polyclinics_kdpoli', 'kdPoli');
CALL desk_upgrade_index('bpjs_polyclinics', 'idx_bpjs_polyclinics_nmpoli', 'nmPoli');
CALL desk_upgrade_index('bpjs_polyclinics', 'idx_bpjs_polyclinics_dokter', 'kddoktermjkn');
CALL desk_upgrade_table('bpjs_polyclinics');

CALL desk_upgrade_index('workers', 'idx_workers_nama', 'nama');
CALL desk_upgrade_table('workers');

CALL desk_upgrade_index('finger_libur', 'idx_finger_libur_tanggal', 'Tanggal');
CALL desk_upgrade_table('finger_libur');

-- Patient search by card and name; joins to villages and patient types.
CALL desk_upgrade_index('patients', 'idx_patients_kartu', 'no_kartu');
CALL desk_upgrade_index('patients', 'idx_patients_nama', 'nama');
CALL desk_upgrade_index('patients', 'idx_patients_village', 'village_id');
CALL desk_upgrade_index('patients', 'idx_patients_type', 'typepatient_id');
CALL desk_upgrade_table('patients');

-- A patient's visit of a day, the day's visits, the clinic of a visit.
CALL desk_upgrade_index('visits', 'idx_visits_patient_day', 'patient_id, tanggal');
CALL desk_upgrade_index('visits', 'idx_visits_tanggal', 'tanggal');
CALL desk_upgrade_index('visits', 'idx_visits_unit', 'unit_id');
CALL desk_upgrade_table('visits');

-- A visit's history row; the arrival order of a day.
CALL desk_upgrade_index('histories', 'idx_histories_visit', 'visit_id');
CALL desk_upgrade_index('histories', 'idx_histories_datang', 'waktu_datang');
CALL desk_upgrade_table('histories');

-- Rows that hang on a visit.
CALL desk_upgrade_index('expenses', 'idx_expenses_visit', 'visit_id');
CALL desk_upgrade_table('expenses');

CALL desk_upgrade_index('bpjs_registrations', 'idx_bpjs_registrations_visit', 'visit_id');
CALL desk_upgrade_index('bpjs_registrations', 'idx_bpjs_registrations_sent', 'sent');
CALL desk_upgrade_table('bpjs_registrations');

CALL desk_upgrade_index('visitlabs', 'idx_visitlabs_visit', 'visit_id');
CALL desk_upgrade_index('visitlabs', 'idx_visitlabs_patient', 'patient_id');
CALL desk_upgrade_table('visitlabs');

CALL desk_upgrade_index('recipes', 'idx_recipes_visit', 'visit_id');
CALL desk_upgrade_table('recipes');

DROP PROCEDURE desk_upgrade_index;
DROP PROCEDURE desk_upgrade_column;
DROP PROCEDURE desk_upgrade_table;

-- The last line says what is left to do. A run that leaves anything ends with an
-- error, so that the client's exit status says it too (where a server refuses to
-- prepare SIGNAL, the PREPARE fails instead: the same status).
SET @desk_upgrade_end = IF(@desk_upgrade_again IS NULL AND @desk_upgrade_kept IS NULL, 'db/upgrade.sql: done',
    CONCAT('db/upgrade.sql: not done',
           IF(@desk_upgrade_again IS NULL, '', CONCAT(' on ', REPLACE(@desk_upgrade_again, ',', ', '))),
           IF(@desk_upgrade_kept IS NULL, '; run it again',
              CONCAT(IF(@desk_upgrade_again IS NULL, ': ', '; '), 'first drop the site''s own ',
                     @desk_upgrade_kept, ', then run it again'))));
SELECT @desk_upgrade_end AS upgrade;
SET @desk_upgrade_end = IF(@desk_upgrade_end = 'db/upgrade.sql: done', 'DO 0',
    'SIGNAL SQLSTATE ''45000'' SET MESSAGE_TEXT = ''db/upgrade.sql: not done (the line above says what is left)''');
PREPARE desk_upgrade_status FROM @desk_upgrade_end;
EXECUTE desk_upgrade_status;
DEALLOCATE PREPARE desk_upgrade_status;
