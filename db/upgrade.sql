-- Indexes the desk relies on for speed: with them every daily statement reads only
-- that day's rows, however many years of history the tables hold. The desk works
-- without them (slower as history grows). The one column added is INVISIBLE.
--
-- Apply to an existing database, as often as you like:
--     mariadb <db> < db/upgrade.sql
-- Each index is added only when no index of that name exists on the table, so a
-- second run, or a database that already has some of them, changes nothing more.
-- Each table's indexes are built in one online pass (ALGORITHM=INPLACE, LOCK=NONE):
-- the desks and the other programs go on reading and writing meanwhile. The tables
-- must be InnoDB; the server refuses the online build on other engines (convert the
-- table first, or drop ", ALGORITHM=INPLACE, LOCK=NONE" and run it after hours).

-- Lists, calls, numbering and look-ups by code, clinic code, patient or card: each
-- equality first, the day (TanggalFingger like "yyyy-mm-dd%") second.
ALTER TABLE finger_unit
    ADD INDEX IF NOT EXISTS idx_finger_unit_unit_day (UnitID, TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_rujukan_day (poli_rujukan, TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_kode_day (kode, TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_kodepoli_day (kode_poli, TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_day (TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_noindex (NoIndex),
    ADD INDEX IF NOT EXISTS idx_finger_unit_pasien_day (NoPasien, TanggalFingger),
    ADD INDEX IF NOT EXISTS idx_finger_unit_kartu_day (NoKartu, TanggalFingger),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Calls of a day by counter or clinic; the display program's rows not yet shown.
ALTER TABLE finger_loket
    ADD INDEX IF NOT EXISTS idx_finger_loket_day_unitid (Tanggal, UnitID),
    ADD INDEX IF NOT EXISTS idx_finger_loket_unit_day (unit, Tanggal),
    ADD INDEX IF NOT EXISTS idx_finger_loket_status (Status),
    ALGORITHM=INPLACE, LOCK=NONE;

-- The service-time report: the day's log rows by time, and a code's or a patient's
-- rows of one day. hari is the day of tanggal, computed by the server; an equality on
-- it bounds a look-up by a patient or code taken from another table to that day, where
-- a range of tanggal would not. INVISIBLE: programs that insert by position or copy
-- with "select *" still see the seven columns they know. The desk names hari only
-- where it finds this column (MariaDB 10.3 or later).
ALTER TABLE finger_laporan
    ADD COLUMN IF NOT EXISTS hari DATE AS (CAST(tanggal AS DATE)) VIRTUAL INVISIBLE,
    ALGORITHM=INPLACE, LOCK=NONE;
ALTER TABLE finger_laporan
    ADD INDEX IF NOT EXISTS idx_finger_laporan_kode (kode, tanggal),
    ADD INDEX IF NOT EXISTS idx_finger_laporan_kode_hari (kode, hari),
    ADD INDEX IF NOT EXISTS idx_finger_laporan_tanggal (tanggal),
    ADD INDEX IF NOT EXISTS idx_finger_laporan_pasien_hari (idpasien, hari, tanggal),
    ALGORITHM=INPLACE, LOCK=NONE;

-- A counter's display row, by counter id or by the service-point name it begins with.
ALTER TABLE arduino
    ADD INDEX IF NOT EXISTS idx_arduino_id_unit (id_unit),
    ADD INDEX IF NOT EXISTS idx_arduino_loket (loket),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Pending bookings, bookings of a day, and a booking by card, number or doctor of
-- its visit day.
ALTER TABLE finger_online
    ADD INDEX IF NOT EXISTS idx_finger_online_pending (status, flag, tgl_kunjungan),
    ADD INDEX IF NOT EXISTS idx_finger_online_day (tgl_kunjungan, status),
    ADD INDEX IF NOT EXISTS idx_finger_online_kartu (no_bpjs, tgl_kunjungan),
    ADD INDEX IF NOT EXISTS idx_finger_online_antrian_day (antrian, tgl_kunjungan),
    ADD INDEX IF NOT EXISTS idx_finger_online_dokter_day (kodedoktermjkn, tgl_kunjungan),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Taken bookings by number or card of the visit day.
ALTER TABLE finger_online_pasien
    ADD INDEX IF NOT EXISTS idx_finger_online_pasien_antrian (antrian, tgl_kunjungan),
    ADD INDEX IF NOT EXISTS idx_finger_online_pasien_kartu (no_bpjs, tgl_kunjungan),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Bookings the check-in could not serve, by card of the visit day.
ALTER TABLE finger_online_non
    ADD INDEX IF NOT EXISTS idx_finger_online_non_kartu (no_bpjs, tgl_kunjungan),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Look-ups by name.
ALTER TABLE units_antrian
    ADD INDEX IF NOT EXISTS idx_units_antrian_unit (unit),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE units
    ADD INDEX IF NOT EXISTS idx_units_unit (unit),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Clinic mapping by name, insurer clinic or doctor code, and local unit ids.
ALTER TABLE bpjs_polyclinics_puskesmas
    ADD INDEX IF NOT EXISTS idx_bpp_nmpoli (nmpoli),
    ADD INDEX IF NOT EXISTS idx_bpp_kdpoli_bpjs (kdpoli_bpjs),
    ADD INDEX IF NOT EXISTS idx_bpp_dokter (kddoktermjkn),
    ADD INDEX IF NOT EXISTS idx_bpp_puskesmas (kdPoli_puskesmas),
    ADD INDEX IF NOT EXISTS idx_bpp_antrian (kdPoliAntrian),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE bpjs_polyclinics
    ADD INDEX IF NOT EXISTS idx_bpjs_polyclinics_kdpoli (kdPoli),
    ADD INDEX IF NOT EXISTS idx_bpjs_polyclinics_nmpoli (nmPoli),
    ADD INDEX IF NOT EXISTS idx_bpjs_polyclinics_dokter (kddoktermjkn),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE workers
    ADD INDEX IF NOT EXISTS idx_workers_nama (nama),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE finger_libur
    ADD INDEX IF NOT EXISTS idx_finger_libur_tanggal (Tanggal),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Patient search by card and name; joins to villages and patient types.
ALTER TABLE patients
    ADD INDEX IF NOT EXISTS idx_patients_kartu (no_kartu),
    ADD INDEX IF NOT EXISTS idx_patients_nama (nama),
    ADD INDEX IF NOT EXISTS idx_patients_village (village_id),
    ADD INDEX IF NOT EXISTS idx_patients_type (typepatient_id),
    ALGORITHM=INPLACE, LOCK=NONE;

-- A patient's visit of a day, the day's visits, the clinic of a visit.
ALTER TABLE visits
    ADD INDEX IF NOT EXISTS idx_visits_patient_day (patient_id, tanggal),
    ADD INDEX IF NOT EXISTS idx_visits_tanggal (tanggal),
    ADD INDEX IF NOT EXISTS idx_visits_unit (unit_id),
    ALGORITHM=INPLACE, LOCK=NONE;

-- A visit's history row; the arrival order of a day.
ALTER TABLE histories
    ADD INDEX IF NOT EXISTS idx_histories_visit (visit_id),
    ADD INDEX IF NOT EXISTS idx_histories_datang (waktu_datang),
    ALGORITHM=INPLACE, LOCK=NONE;

-- Rows that hang on a visit.
ALTER TABLE expenses
    ADD INDEX IF NOT EXISTS idx_expenses_visit (visit_id),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE bpjs_registrations
    ADD INDEX IF NOT EXISTS idx_bpjs_registrations_visit (visit_id),
    ADD INDEX IF NOT EXISTS idx_bpjs_registrations_sent (sent),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE visitlabs
    ADD INDEX IF NOT EXISTS idx_visitlabs_visit (visit_id),
    ADD INDEX IF NOT EXISTS idx_visitlabs_patient (patient_id),
    ALGORITHM=INPLACE, LOCK=NONE;

ALTER TABLE recipes
    ADD INDEX IF NOT EXISTS idx_recipes_visit (visit_id),
    ALGORITHM=INPLACE, LOCK=NONE;
