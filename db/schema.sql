-- Tables of the queue service and of the health centre's information system, as the
-- desk client reads and writes them: queue rows, call records, service log, display
-- rows, bookings, service points and clinic mapping, opening hours and holidays, then
-- patients, visits and the rows that hang on a visit, with their look-up tables.
--
-- Load it into an empty database (the loader chooses the database), then the indexes:
--     mariadb <db> < db/schema.sql
--     mariadb <db> < db/upgrade.sql
-- Every table is created only when missing, so a second load changes nothing.
--
-- Conventions the client relies on:
--  * utf8mb4 with a case-insensitive collation: status words, unit names and codes are
--    written in mixed case by some statements and in lower case by others.
--  * Day filters compare the first ten characters of a date column with "yyyy-mm-dd";
--    `finger_unit`.`TanggalFingger` is text, the other dates are DATE/DATETIME, whose
--    text form starts with "yyyy-mm-dd" as well.
--  * The client's session allows empty texts in number columns and zero dates, so
--    columns have defaults and number columns take "" as 0.
--  * The tables carry their primary keys only, as a site's tables may. The indexes that
--    keep every daily statement reading only that day's rows are in db/upgrade.sql,
--    which a site runs on its existing database and the test database gets too.

SET NAMES utf8mb4;

-- ---------------------------------------------------------------------------------
-- Queue tables
-- ---------------------------------------------------------------------------------

-- One row per patient, service point and day. A registration writes four rows that
-- share one queue code: registration desk, clinic, pharmacy ("Obat"), cashier ("Kasir").
CREATE TABLE IF NOT EXISTS finger_unit (
    id              INT          NOT NULL AUTO_INCREMENT,
    TanggalFingger  VARCHAR(19)  NOT NULL DEFAULT '' COMMENT 'yyyy-mm-dd, sometimes with a time',
    UnitID          VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'queue the row belongs to',
    poli_rujukan    VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'service point that lists and calls the row',
    poli            VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'clinic; Sudah / Tidak Ada on the desk row',
    kode_poli       VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'desk row: clinic queue code',
    kode            VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'queue code, e.g. A005',
    NoUrut          INT          NULL     DEFAULT NULL COMMENT 'queue number, compared numerically',
    NoIndex         VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'desk number on the desk row, else the code',
    NoPasien        VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'patients.id',
    NamaPasien      VARCHAR(255) NOT NULL DEFAULT '',
    JenisPasien     VARCHAR(255) NOT NULL DEFAULT '' COMMENT 'typepatients.jenis',
    umur            VARCHAR(5)   NOT NULL DEFAULT '' COMMENT 'age in years; empty when unknown',
    NoKartu         VARCHAR(64)  NOT NULL DEFAULT '' COMMENT 'insurance card number',
    status          VARCHAR(20)  NOT NULL DEFAULT 'Belum' COMMENT 'Belum, Sudah, Tidak, Tidak Ada',
    kasir           VARCHAR(20)  NOT NULL DEFAULT 'Belum',
    obat            VARCHAR(20)  NOT NULL DEFAULT 'Belum',
    printer         VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'Belum, basic, medium',
    flag            VARCHAR(250) NOT NULL DEFAULT '' COMMENT 'Tidak, or Ya- and a note',
    keterangan      VARCHAR(255) NOT NULL DEFAULT '',
    flag_panggil    VARCHAR(5)   NOT NULL DEFAULT '' COMMENT '1 present, 2 absent',
    flag_batal      VARCHAR(5)   NOT NULL DEFAULT '',
    keteranganbatal VARCHAR(255) NOT NULL DEFAULT '',
    flag_Onsite     VARCHAR(5)   NOT NULL DEFAULT '',
    urutnunggu      VARCHAR(10)  NOT NULL DEFAULT '' COMMENT 'tickets waiting when issued',
    antreanterakhir VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'code last called at the clinic',
    flag_jkn        VARCHAR(5)   NOT NULL DEFAULT '' COMMENT '1 on the desk row of a mobile booking',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per call; the display program shows the rows whose Status is still "belum".
CREATE TABLE IF NOT EXISTS finger_loket (
    id        INT          NOT NULL AUTO_INCREMENT,
    Tanggal   DATE         NULL     DEFAULT NULL COMMENT 'day of the called queue row',
    NoUrut    INT          NULL     DEFAULT NULL,
    UnitID    VARCHAR(10)  NOT NULL DEFAULT '' COMMENT 'counter id of the calling desk',
    Status    VARCHAR(20)  NOT NULL DEFAULT 'Belum',
    kode      VARCHAR(20)  NOT NULL DEFAULT '',
    unit      VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'clinic, Obat or Kasir',
    update_at TIME         NULL     DEFAULT NULL,
    tv        VARCHAR(5)   NOT NULL DEFAULT '' COMMENT 'display number 1..10',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Service log: registrations ("Daftar") and calls, read by the service-time report.
CREATE TABLE IF NOT EXISTS finger_laporan (
    id       INT          NOT NULL AUTO_INCREMENT,
    nama     VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'Daftar, or the calling service point',
    idpasien VARCHAR(20)  NOT NULL DEFAULT '',
    kode     VARCHAR(20)  NOT NULL DEFAULT '',
    tanggal  DATETIME     NULL     DEFAULT NULL,
    finish   DATETIME     NULL     DEFAULT NULL,
    test     VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'OnSite, Online, M-JKN, M-JKNQ8',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Display-board text, one row per counter display line; the client only updates rows.
CREATE TABLE IF NOT EXISTS arduino (
    id         INT          NOT NULL AUTO_INCREMENT,
    loket      VARCHAR(255) NOT NULL DEFAULT '' COMMENT 'service point name - patient name',
    noantrian  VARCHAR(20)  NOT NULL DEFAULT '',
    namadokter VARCHAR(255) NOT NULL DEFAULT '',
    jabatan    VARCHAR(255) NOT NULL DEFAULT '',
    id_unit    VARCHAR(10)  NOT NULL DEFAULT '' COMMENT 'counter id (units_antrian.id)',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Bookings put in by the booking service: status "1" desk bookings, "2" mobile bookings.
CREATE TABLE IF NOT EXISTS finger_online (
    id                  INT          NOT NULL AUTO_INCREMENT,
    patient_id          VARCHAR(20)  NOT NULL DEFAULT '',
    no_bpjs             VARCHAR(64)  NULL     DEFAULT NULL,
    nama                VARCHAR(255) NOT NULL DEFAULT '',
    no_hp               VARCHAR(20)  NOT NULL DEFAULT '',
    tgl_sms             DATE         NULL     DEFAULT NULL COMMENT 'day the booking was made',
    tgl_kunjungan       DATE         NULL     DEFAULT NULL COMMENT 'visit day',
    unit_id             VARCHAR(10)  NOT NULL DEFAULT '' COMMENT 'insurer clinic code',
    poli                VARCHAR(100) NOT NULL DEFAULT '',
    status              VARCHAR(5)   NOT NULL DEFAULT '' COMMENT 'channel: 1 desk, 2 mobile',
    antrian             VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'booking number',
    flag                VARCHAR(20)  NOT NULL DEFAULT 'Belum' COMMENT 'Belum, sudah',
    no_apm              VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'queue code issued',
    pesan               VARCHAR(255) NOT NULL DEFAULT '',
    angka_antrian       VARCHAR(20)  NOT NULL DEFAULT '',
    sisa_antrian        VARCHAR(20)  NOT NULL DEFAULT '',
    no_antrian_terakhir VARCHAR(20)  NOT NULL DEFAULT '',
    kodedoktermjkn      VARCHAR(20)  NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Bookings the client has taken over.
CREATE TABLE IF NOT EXISTS finger_online_pasien (
    id                  INT          NOT NULL AUTO_INCREMENT,
    patient_id          VARCHAR(20)  NOT NULL DEFAULT '',
    no_bpjs             VARCHAR(64)  NOT NULL DEFAULT '',
    nama                VARCHAR(255) NOT NULL DEFAULT '',
    no_hp               VARCHAR(20)  NOT NULL DEFAULT '',
    tgl_sms             DATE         NULL     DEFAULT NULL,
    tgl_kunjungan       DATE         NULL     DEFAULT NULL,
    unit_id             VARCHAR(10)  NOT NULL DEFAULT '',
    poli                VARCHAR(100) NOT NULL DEFAULT '',
    pesan               VARCHAR(255) NOT NULL DEFAULT '' COMMENT 'Online, BPJS',
    no_apm              VARCHAR(20)  NOT NULL DEFAULT '',
    status              VARCHAR(5)   NOT NULL DEFAULT '',
    antrian             VARCHAR(20)  NOT NULL DEFAULT '',
    flag                VARCHAR(20)  NOT NULL DEFAULT 'Belum',
    angka_antrian       VARCHAR(20)  NOT NULL DEFAULT '',
    sisa_antrian        VARCHAR(20)  NOT NULL DEFAULT '',
    no_antrian_terakhir VARCHAR(20)  NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Mobile bookings the check-in could not serve (reqbpjs-3, Reqbpjs-5).
CREATE TABLE IF NOT EXISTS finger_online_non (
    id            INT          NOT NULL AUTO_INCREMENT,
    patient_id    VARCHAR(20)  NOT NULL DEFAULT '',
    nama          VARCHAR(255) NOT NULL DEFAULT '',
    no_hp         VARCHAR(20)  NOT NULL DEFAULT '',
    tgl_kunjungan DATE         NULL     DEFAULT NULL,
    antrian       VARCHAR(20)  NOT NULL DEFAULT '',
    no_bpjs       VARCHAR(64)  NOT NULL DEFAULT '',
    unit_id       VARCHAR(10)  NOT NULL DEFAULT '',
    poli          VARCHAR(100) NOT NULL DEFAULT '',
    tgl_sms       DATE         NULL     DEFAULT NULL,
    flag          VARCHAR(20)  NOT NULL DEFAULT '',
    keterangan    VARCHAR(255) NOT NULL DEFAULT '',
    no_apm        VARCHAR(20)  NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Service points a desk can choose. Fixed ids: 99 registration desk (96, 88 further
-- desks), 91 absent list, 98 cashier (95), 97 pharmacy (94); 90, 89 and the rest clinics.
CREATE TABLE IF NOT EXISTS units_antrian (
    id    INT          NOT NULL AUTO_INCREMENT,
    unit  VARCHAR(100) NOT NULL DEFAULT '',
    aktif TINYINT      NOT NULL DEFAULT 1,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Clinics and service points of the health centre; visits.unit_id refers here.
CREATE TABLE IF NOT EXISTS units (
    id    INT          NOT NULL AUTO_INCREMENT,
    unit  VARCHAR(100) NOT NULL DEFAULT '',
    aktif TINYINT      NOT NULL DEFAULT 1,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Each clinic's queue letter and kind, and its insurer clinic and doctor codes.
CREATE TABLE IF NOT EXISTS bpjs_polyclinics_puskesmas (
    id               INT          NOT NULL AUTO_INCREMENT,
    nmpoli           VARCHAR(100) NOT NULL DEFAULT '' COMMENT 'clinic name as in units.unit',
    nomerurut        VARCHAR(2)   NOT NULL DEFAULT '' COMMENT 'letter A..Z among clinics of its kind',
    polisakit        VARCHAR(1)   NOT NULL DEFAULT '1' COMMENT '1 sick visits, 0 healthy visits',
    kdPoli_puskesmas INT          NULL     DEFAULT NULL COMMENT 'units.id',
    kdPoliAntrian    INT          NULL     DEFAULT NULL COMMENT 'units.id used by the queue',
    kdpoli_bpjs      VARCHAR(10)  NOT NULL DEFAULT '' COMMENT 'insurer clinic code',
    warna            VARCHAR(50)  NOT NULL DEFAULT '',
    aktif            TINYINT      NOT NULL DEFAULT 1,
    kddoktermjkn     VARCHAR(20)  NOT NULL DEFAULT '' COMMENT 'insurer doctor code',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The insurer's clinics.
CREATE TABLE IF NOT EXISTS bpjs_polyclinics (
    id           INT          NOT NULL AUTO_INCREMENT,
    kdPoli       VARCHAR(10)  NOT NULL DEFAULT '',
    nmPoli       VARCHAR(100) NOT NULL DEFAULT '',
    poliSakit    VARCHAR(1)   NOT NULL DEFAULT '1' COMMENT '1 sick visits, 0 healthy visits',
    kddoktermjkn VARCHAR(20)  NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Staff.
CREATE TABLE IF NOT EXISTS workers (
    id      INT          NOT NULL AUTO_INCREMENT,
    nama    VARCHAR(255) NOT NULL DEFAULT '',
    jabatan VARCHAR(100) NOT NULL DEFAULT '',
    aktif   TINYINT      NOT NULL DEFAULT 1,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Opening hours per clinic (UnitID = units.id) and holidays, kept by the hours form.
CREATE TABLE IF NOT EXISTS finger_waktu (
    UnitID   VARCHAR(4)  NOT NULL,
    test     VARCHAR(50) NOT NULL DEFAULT '',
    JamBuka  TIME        NULL     DEFAULT NULL,
    JamTutup TIME        NULL     DEFAULT NULL,
    PRIMARY KEY (UnitID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS finger_libur (
    id         INT          NOT NULL AUTO_INCREMENT,
    Tanggal    DATE         NULL     DEFAULT NULL,
    Keterangan VARCHAR(255) NOT NULL DEFAULT '',
    flag       VARCHAR(50)  NOT NULL DEFAULT 'Belum',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------
-- Information-system tables
-- ---------------------------------------------------------------------------------

-- Look-ups.
CREATE TABLE IF NOT EXISTS healthcenters (
    id                  INT          NOT NULL AUTO_INCREMENT,
    puskesmas           VARCHAR(255) NOT NULL DEFAULT '',
    kabupaten           VARCHAR(255) NOT NULL DEFAULT '',
    bayar               TINYINT      NOT NULL DEFAULT 0 COMMENT '1 = the registration fee is charged',
    administrasi_pasien INT          NULL     DEFAULT NULL COMMENT 'tariffs.id of the registration fee',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS tariffs (
    id INT NOT NULL AUTO_INCREMENT,
    js INT NOT NULL DEFAULT 0,
    jp INT NOT NULL DEFAULT 0,
    jb INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS typepatients (
    id    INT          NOT NULL AUTO_INCREMENT,
    jenis VARCHAR(255) NOT NULL DEFAULT '',
    bpjs  TINYINT      NOT NULL DEFAULT 0 COMMENT '1 = insured type',
    bayar TINYINT      NOT NULL DEFAULT 0 COMMENT '1 = pays the registration fee',
    gakin TINYINT      NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS villages (
    id   INT          NOT NULL AUTO_INCREMENT,
    desa VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS orchards (
    id    INT          NOT NULL AUTO_INCREMENT,
    dusun VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS works (
    id        INT          NOT NULL AUTO_INCREMENT,
    pekerjaan VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS educations (
    id         INT          NOT NULL AUTO_INCREMENT,
    pendidikan VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS sexes (
    id        INT        NOT NULL AUTO_INCREMENT,
    singkatan VARCHAR(1) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS schedules (
    id   INT          NOT NULL AUTO_INCREMENT,
    nama VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS groupvisits (
    id                 INT          NOT NULL AUTO_INCREMENT,
    kelompok_kunjungan VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS poschecks (
    id   INT          NOT NULL AUTO_INCREMENT,
    nama VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS actions (
    id            INT          NOT NULL AUTO_INCREMENT,
    tindak_lanjut VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS consignors (
    id       INT          NOT NULL AUTO_INCREMENT,
    pengirim VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS polireferences (
    id          INT          NOT NULL AUTO_INCREMENT,
    polirujukan VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS hospitals (
    id INT          NOT NULL AUTO_INCREMENT,
    rs VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Patients; "0000-00-00" in tgl_lahir means no birth date was recorded.
CREATE TABLE IF NOT EXISTS patients (
    id             VARCHAR(11)  NOT NULL COMMENT 'index (medical-record) number',
    nama           VARCHAR(255) NOT NULL DEFAULT '',
    alamat         VARCHAR(255) NOT NULL DEFAULT '',
    tgl_lahir      DATE         NULL     DEFAULT NULL,
    nama_kk        VARCHAR(255) NOT NULL DEFAULT '' COMMENT 'head of the family',
    sex_id         INT          NULL     DEFAULT NULL,
    work_id        INT          NULL     DEFAULT NULL,
    education_id   INT          NULL     DEFAULT NULL,
    village_id     INT          NULL     DEFAULT NULL,
    orchard_id     INT          NULL     DEFAULT NULL,
    typepatient_id INT          NULL     DEFAULT NULL,
    no_kartu       VARCHAR(255) NOT NULL DEFAULT '',
    nik            VARCHAR(30)  NOT NULL DEFAULT '',
    no_hp          VARCHAR(15)  NOT NULL DEFAULT '',
    schedule_id    INT          NULL     DEFAULT NULL,
    tanggal_rutin  VARCHAR(2)   NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per registered visit; its id is assigned in ascending order.
CREATE TABLE IF NOT EXISTS visits (
    id                     INT          NOT NULL AUTO_INCREMENT,
    patient_id             VARCHAR(20)  NOT NULL DEFAULT '',
    tanggal                DATE         NULL     DEFAULT NULL,
    poscheck_id            INT          NULL     DEFAULT NULL,
    entry_id               INT          NULL     DEFAULT NULL COMMENT 'workers.id who registered',
    nama_kk                VARCHAR(255) NOT NULL DEFAULT '',
    nama                   VARCHAR(255) NOT NULL DEFAULT '',
    work_id                INT          NULL     DEFAULT NULL,
    alamat                 VARCHAR(255) NOT NULL DEFAULT '',
    orchard_id             INT          NULL     DEFAULT NULL,
    village_id             INT          NULL     DEFAULT NULL,
    harilahir              INT          NULL     DEFAULT NULL COMMENT 'days of the age',
    bulanlahir             INT          NULL     DEFAULT NULL COMMENT 'months of the age',
    umur                   INT          NULL     DEFAULT NULL COMMENT 'years of the age',
    groupage_id            INT          NULL     DEFAULT NULL COMMENT 'age group 1..12',
    groupvisit_id          INT          NULL     DEFAULT NULL,
    typepatient_id         INT          NULL     DEFAULT NULL,
    action_id              INT          NULL     DEFAULT NULL,
    consignor_id           INT          NULL     DEFAULT NULL,
    sex_id                 INT          NULL     DEFAULT NULL,
    unit_id                INT          NULL     DEFAULT NULL COMMENT 'units.id',
    no_kartu               VARCHAR(255) NOT NULL DEFAULT '',
    NIK                    VARCHAR(30)  NOT NULL DEFAULT '',
    minggunya              VARCHAR(2)   NOT NULL DEFAULT '' COMMENT 'ISO week 01..53',
    bulannya               VARCHAR(2)   NOT NULL DEFAULT '',
    tahunnya               VARCHAR(4)   NOT NULL DEFAULT '',
    kunj_sakit             TINYINT      NULL     DEFAULT NULL COMMENT '1 sick visit, 0 healthy visit',
    education_id           INT          NULL     DEFAULT NULL,
    gakin                  TINYINT      NULL     DEFAULT NULL,
    bpjs_polyclinic_kdPoli VARCHAR(10)  NULL     DEFAULT NULL,
    ppk_cocok              TINYINT      NULL     DEFAULT NULL,
    worker_id              INT          NULL     DEFAULT NULL COMMENT 'examiner',
    polireference_id       INT          NULL     DEFAULT NULL,
    hospital_id            INT          NULL     DEFAULT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- A visit's time line; urut is the arrival order of the day.
CREATE TABLE IF NOT EXISTS histories (
    id                INT          NOT NULL AUTO_INCREMENT,
    visit_id          INT          NULL     DEFAULT NULL,
    waktu_datang      DATETIME     NULL     DEFAULT NULL,
    urut              INT          NULL     DEFAULT NULL,
    petugas_medis     VARCHAR(255) NOT NULL DEFAULT '',
    bayar             VARCHAR(10)  NOT NULL DEFAULT '',
    waktu_dilayani    DATETIME     NULL     DEFAULT NULL,
    waktu_terima_obat DATETIME     NULL     DEFAULT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- A visit's registration fee.
CREATE TABLE IF NOT EXISTS expenses (
    id        INT     NOT NULL AUTO_INCREMENT,
    visit_id  INT     NULL DEFAULT NULL,
    tarif_id  INT     NULL DEFAULT NULL,
    frekuensi INT     NULL DEFAULT 1,
    jumlah    INT     NULL DEFAULT 0,
    bayar     TINYINT NULL DEFAULT NULL,
    js        INT     NULL DEFAULT 0,
    jp        INT     NULL DEFAULT 0,
    jb        INT     NULL DEFAULT 0,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Insured visits waiting for (or done by) the insurance sender.
CREATE TABLE IF NOT EXISTS bpjs_registrations (
    id        INT          NOT NULL AUTO_INCREMENT,
    visit_id  INT          NULL     DEFAULT NULL,
    tgldaftar DATE         NULL     DEFAULT NULL,
    nokartu   VARCHAR(255) NOT NULL DEFAULT '',
    kdpoli    VARCHAR(10)  NOT NULL DEFAULT '',
    kunjsakit TINYINT      NULL     DEFAULT NULL,
    last_try  DATETIME     NULL     DEFAULT NULL,
    sent      DATETIME     NULL     DEFAULT NULL COMMENT '0000-00-00 00:00:00 until sent',
    rawatInap VARCHAR(5)   NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Laboratory requests.
CREATE TABLE IF NOT EXISTS visitlabs (
    id                INT         NOT NULL AUTO_INCREMENT,
    patient_id        VARCHAR(20) NOT NULL DEFAULT '',
    visit_id          INT         NULL     DEFAULT NULL,
    datetime_register DATETIME    NULL     DEFAULT NULL,
    periksa           TINYINT     NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Prescriptions of a visit.
CREATE TABLE IF NOT EXISTS recipes (
    id       INT NOT NULL AUTO_INCREMENT,
    visit_id INT NULL DEFAULT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
