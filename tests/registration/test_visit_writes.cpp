/*
 * Tests VisitWrites, which turns a filled VisitForm into a visit and its dependent rows. Each test
 * builds a form, lets readInputs fill VisitLabels from the database and the clock, then calls
 * write and checks both the stored rows and the statements returned in WrittenVisit. The fixture
 * seeds one health centre, two patient types and two patients. Tests that race desks use separate
 * connections, user locks and triggers to hold one desk at a chosen step. The visit date comes
 * from the form, while arrival times and the arrival day follow the database server's clock.
 */
#include "platform/db/DatabaseError.h"
#include "registration/VisitWrites.h"
#include "registration_fixture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace registration;
using registration_tests::clockAt;
using registration_tests::connectTo;

namespace {

const QString kPatient = QStringLiteral("P001");

// A health centre with a fee, two patient types, one staff member and two
// patients: one with a birth date, one without ("0000-00-00").
class VisitWritesTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so db exists before connectTo uses it, and
    // connection and clock exist before writes is made from them; reordering the fields would
    // break this. The fixed clock reads 2024-09-20 09:30, the same day as the form date.
    VisitWritesTest()
        : connection(connectTo(db)), clock(clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 30)))),
          writes(*connection, clock) {
        // The expense row gets tarif_id 4, the value in administrasi_pasien, and its js 1000, jp
        // 2000 and jb 500 add up to the 3500 expected as jumlah.
        db.exec(QStringLiteral("INSERT INTO tariffs (id, js, jp, jb) VALUES (4, 1000, 2000, 500)"));
        db.exec(QStringLiteral("INSERT INTO healthcenters (puskesmas, bayar, administrasi_pasien) "
                               "VALUES ('PKM Sukamaju', 1, 4)"));
        // Type 1 has bayar 1 and type 2 has bayar 0; P001 is type 1, and the zero-fee test moves
        // it to type 2.
        db.exec(QStringLiteral("INSERT INTO typepatients (id, jenis, bpjs, bayar, gakin) VALUES "
                               "(1, 'Umum', 0, 1, 0), (2, 'BPJS PBI', 1, 0, 1)"));
        db.exec(QStringLiteral("INSERT INTO villages (id, desa) VALUES (7, 'Sukamaju')"));
        db.exec(QStringLiteral("INSERT INTO orchards (id, dusun) VALUES (8, 'Krajan')"));
        db.exec(QStringLiteral("INSERT INTO workers (id, nama, aktif) VALUES (3, 'Sri Wahyuni', 1)"));
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, work_id, education_id, "
            "village_id, orchard_id, typepatient_id, no_kartu, nik) VALUES "
            "('P001', 'Budi', 'Jl. Melati 1', '1990-05-10', 'Slamet', 1, 5, 6, 7, 8, 1, '', '3501'),"
            "('P002', 'Ani', 'Jl. Mawar 2', '0000-00-00', 'Joko', 2, 5, 6, 7, 8, 2, '0001', '3502')"));
    }

    // The default form is patient P001 on 2024-09-20 with CheckBox1 set and a card number of "0",
    // which the visit stores as no_kartu 0 with no insurance registration.
    static VisitForm generalForm() {
        VisitForm form;
        form.edt_noindexinbox = kPatient;
        form.tgl_smsinbox = QDate(2024, 9, 20);
        form.tgl_lahirinbox = QDateTime(QDate(1990, 5, 10), QTime(0, 0));
        form.edt_namapasieninbox = QStringLiteral("Budi");
        form.edt_namakkinbox = QStringLiteral("Slamet");
        form.edt_nobpjsinbox = QStringLiteral("0");
        form.edt_kodepoliinbox = QStringLiteral("2");
        form.cb_namapoliinbox = QStringLiteral("POLI UMUM");
        form.CheckBox1 = true;
        form.edt_namapetugas = QStringLiteral("3");
        form.edt_statuspasien = QStringLiteral("1");
        form.edt_jenispuskesmas = QStringLiteral("1");
        form.edt_jenistindakan = QStringLiteral("2");
        form.edt_pengirim = QStringLiteral("1");
        form.edt_jeniskunjungan = QStringLiteral("1");
        return form;
    }

    // Clearing CheckBox1 and giving a card number and edt_polibpjs makes write fill the visit's
    // insurance columns and add a bpjs_registrations row.
    static VisitForm insuredForm() {
        VisitForm form = generalForm();
        form.CheckBox1 = false;
        form.edt_nobpjsinbox = QStringLiteral("0001234567890");
        form.edt_polibpjs = QStringLiteral("002");
        return form;
    }

    // An empty string from readInputs means no error. Tests that need the error text call
    // readInputs themselves instead of using this helper.
    WrittenVisit registerVisit(const VisitForm& form) {
        VisitLabels labels;
        EXPECT_EQ(writes.readInputs(form, labels), QString());
        return writes.write(form, labels);
    }

    // This reads the server's date, not the fixture clock, because arrival times and the day's
    // arrival order follow CURDATE() on the server.
    QString today() { return db.scalar(QStringLiteral("SELECT CURDATE()")); }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> connection;
    platform::Clock clock;
    VisitWrites writes;
};

// ---------------------------------------------------------------------------
// The look-up steps

TEST_F(VisitWritesTest, ReadInputsFillsFeePeriodPatientAndAge) {
    VisitLabels labels;
    EXPECT_EQ(writes.readInputs(generalForm(), labels), QString());
    EXPECT_EQ(labels.lbl_bayar, QStringLiteral("1"));
    // 2024-09-20 falls in ISO week 38, and the month is zero-padded to two digits.
    EXPECT_EQ(labels.lbl_minggu, QStringLiteral("38"));
    EXPECT_EQ(labels.lbl_bulannya, QStringLiteral("09"));
    EXPECT_EQ(labels.lbl_tahunnya, QStringLiteral("2024"));
    const QStringList patient{labels.lbl_alamat,         labels.lbl_village_id, labels.lbl_orchard_id,
                              labels.lbl_typepatient_id, labels.lbl_sex_id,     labels.lbl_work_id,
                              labels.lbl_gakin,          labels.lbl_nik};
    EXPECT_EQ(patient, (QStringList{QStringLiteral("Jl. Melati 1"), QStringLiteral("7"), QStringLiteral("8"),
                                    QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5"),
                                    QStringLiteral("0"), QStringLiteral("3501")}));
    // Age traced from 1990-05-10: adding 34 years gives 2024-05-10, 4 more months gives
    // 2024-09-10, and 10 days reach the form date 2024-09-20, hence 34, 4 and 10.
    EXPECT_EQ(labels.age.lbl_tahungrouppage, QStringLiteral("34"));
    EXPECT_EQ(labels.age.lbl_bulangrouppage, QStringLiteral("4"));
    EXPECT_EQ(labels.age.lbl_harigrouppage, QStringLiteral("10"));
    EXPECT_EQ(labels.age.lbl_groupage_id, QStringLiteral("8"));
}

// fillVisitPeriod takes the week number from the ISO calendar but the month and year from the date
// itself. A date at the very start of January or end of December can therefore carry a week number
// that belongs to the neighbouring year, as the last three cases show.
TEST(VisitPeriod, IsoWeekWithTheCalendarYearOfTheDate) {
    struct Case {
        QDate date;
        const char* week;
        const char* month;
        const char* year;
    };
    const Case cases[] = {
        {QDate(2024, 9, 20), "38", "09", "2024"},  {QDate(2024, 3, 5), "10", "03", "2024"},
        {QDate(2024, 1, 1), "01", "01", "2024"},   // a Monday
        {QDate(2021, 1, 1), "53", "01", "2021"},   // still in the last week of 2020
        {QDate(2023, 1, 1), "52", "01", "2023"},   // still in the last week of 2022
        {QDate(2024, 12, 30), "01", "12", "2024"}, // already in the first week of 2025
    };
    for (const Case& c : cases) {
        VisitLabels labels;
        fillVisitPeriod(c.date, labels);
        EXPECT_EQ(labels.lbl_minggu, QString::fromLatin1(c.week)) << c.date.toString().toStdString();
        EXPECT_EQ(labels.lbl_bulannya, QString::fromLatin1(c.month)) << c.date.toString().toStdString();
        EXPECT_EQ(labels.lbl_tahunnya, QString::fromLatin1(c.year)) << c.date.toString().toStdString();
    }
}

TEST_F(VisitWritesTest, PatientWithoutRowOrBirthDateEmptiesThePatientLabels) {
    // The cases are a patient with a zero birth date, an id with no row, and an id containing
    // double quotes. None of them may keep labels left over from an earlier patient.
    for (const QString& id :
         {QStringLiteral("P002"), QStringLiteral("P999"), QStringLiteral("P001\" or \"1")}) {
        VisitLabels labels;
        // The labels are pre-filled so that a lookup which leaves them untouched fails the test.
        labels.lbl_alamat = labels.lbl_village_id = labels.lbl_orchard_id = labels.lbl_typepatient_id =
            labels.lbl_sex_id = labels.lbl_work_id = labels.lbl_gakin = labels.lbl_nik =
                QStringLiteral("previous patient");
        readPatientMasterData(*connection, id, labels);
        const QStringList patient{labels.lbl_alamat,         labels.lbl_village_id, labels.lbl_orchard_id,
                                  labels.lbl_typepatient_id, labels.lbl_sex_id,     labels.lbl_work_id,
                                  labels.lbl_gakin,          labels.lbl_nik};
        EXPECT_EQ(patient.join(QString()), QString()) << id.toStdString();
    }
}

// ---------------------------------------------------------------------------
// The visit and its rows

TEST_F(VisitWritesTest, GeneralPatientAtTheLaboratoryGetsVisitHistoryFeeAndLaboratoryRow) {
    VisitForm form = generalForm();
    form.cb_namapoliinbox = QStringLiteral("LAB");
    const WrittenVisit written = registerVisit(form);

    // visitId is used to check that every dependent row carries the new visit's id.
    const QString id = QString::number(written.visitId);
    // harilahir 10, bulanlahir 4 and umur 34 come from the computed age, and minggunya 38 comes
    // from the period. The two insurance columns are NULL, shown as "-", for a general patient.
    EXPECT_EQ(
        db.rows(QStringLiteral(
            "SELECT patient_id, tanggal, poscheck_id, entry_id, nama_kk, nama, work_id, alamat, orchard_id, "
            "village_id, harilahir, bulanlahir, umur, groupage_id, groupvisit_id, typepatient_id, action_id, "
            "consignor_id, sex_id, unit_id, no_kartu, NIK, minggunya, bulannya, tahunnya, kunj_sakit, "
            "IFNULL(bpjs_polyclinic_kdPoli,'-'), IFNULL(ppk_cocok,'-') FROM visits")),
        QStringList{
            QStringLiteral("P001|2024-09-20|1|3|Slamet|Budi|5|Jl. Melati 1|8|7|10|4|34|8|1|1|2|1|1|2|0|"
                           "3501|38|09|2024|1|-|-")});
    // The history takes petugas_medis as the worker name looked up from edt_namapetugas "3", and
    // bayar from the health centre.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT visit_id, LEFT(waktu_datang,10), urut, petugas_medis, bayar FROM "
                               "histories")),
        QStringList{id + u'|' + today() + QStringLiteral("|1|Sri Wahyuni|1")});
    EXPECT_EQ(written.arrival.left(10), today());
    // jumlah 3500 is js 1000 + jp 2000 + jb 500 of tariff 4, with frekuensi 1.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT visit_id, tarif_id, frekuensi, jumlah, bayar, js, jp, jb FROM expenses")),
              QStringList{id + QStringLiteral("|4|1|3500|1|1000|2000|500")});
    // A laboratory row starts with periksa 0 and a register time already set.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT patient_id, visit_id, periksa, datetime_register IS NOT NULL FROM "
                               "visitlabs")),
        QStringList{QStringLiteral("P001|") + id + QStringLiteral("|0|1")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM bpjs_registrations")), QStringLiteral("0"));

    // written.statements lists the executed statements in order, one per step; a general LAB visit
    // has no insurance step.
    std::vector<VisitStep> steps;
    for (const auto& s : written.statements)
        steps.push_back(s.step);
    EXPECT_EQ(steps, (std::vector<VisitStep>{VisitStep::Visit, VisitStep::History, VisitStep::Expense,
                                             VisitStep::Laboratory}));
    // The visit carries no education: the value before gakin stays empty.
    EXPECT_TRUE(
        written.statement(VisitStep::Visit).endsWith(QStringLiteral("'38','09','2024','1','','0');")));
}

TEST_F(VisitWritesTest, InsuredPatientGetsInsurerClinicAndInsuranceRegistration) {
    const WrittenVisit written = registerVisit(insuredForm());
    const QString id = QString::number(written.visitId);

    EXPECT_EQ(db.rows(QStringLiteral("SELECT no_kartu, bpjs_polyclinic_kdPoli, ppk_cocok FROM visits")),
              QStringList{QStringLiteral("0001234567890|002|0")});
    // With a card, the column list gains bpjs_polyclinic_kdPoli and ppk_cocok after gakin, and the
    // values list ends with them.
    EXPECT_TRUE(
        written.statement(VisitStep::Visit)
            .contains(QStringLiteral("education_id,gakin,bpjs_polyclinic_kdPoli,ppk_cocok) values (")));
    EXPECT_TRUE(written.statement(VisitStep::Visit).endsWith(QStringLiteral("'1','','0','002','0');")));
    // The registration copies the form date, card and clinic code, and starts with zero datetimes
    // in last_try and sent.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT visit_id, tgldaftar, nokartu, kdpoli, kunjsakit, last_try, sent, "
                               "rawatInap FROM bpjs_registrations")),
        QStringList{id + QStringLiteral("|2024-09-20|0001234567890|002|1|0000-00-00 00:00:00|"
                                        "0000-00-00 00:00:00|10")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM histories WHERE visit_id=") + id),
              QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE visit_id=") + id),
              QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visitlabs")), QStringLiteral("0"));

    std::vector<VisitStep> steps;
    for (const auto& s : written.statements)
        steps.push_back(s.step);
    // For an insured patient the insurance registration is the last step, after the expense.
    EXPECT_EQ(steps, (std::vector<VisitStep>{VisitStep::Visit, VisitStep::History, VisitStep::Expense,
                                             VisitStep::InsuranceRegistration}));
}

// Matching is exact and case-sensitive: only "LAB" and "LABORAT" qualify. Other case, added
// spaces, a longer name or an empty name give no visitlabs row. Each case also writes a visit, so
// the stored rows must agree with isLaboratoryClinic.
TEST_F(VisitWritesTest, OnlyTheExactLaboratoryNamesGetALaboratoryRow) {
    const std::pair<const char*, bool> cases[] = {
        {"LAB", true},           {"LABORAT", true}, {"Lab", false},  {"lab", false},
        {"LABORATORIUM", false}, {" LAB", false},   {"LAB ", false}, {"", false}};
    for (const auto& [clinic, laboratory] : cases) {
        EXPECT_EQ(isLaboratoryClinic(QString::fromLatin1(clinic)), laboratory) << clinic;
        VisitForm form = generalForm();
        form.cb_namapoliinbox = QString::fromLatin1(clinic);
        const WrittenVisit written = registerVisit(form);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visitlabs WHERE visit_id=") +
                            QString::number(written.visitId)),
                  laboratory ? QStringLiteral("1") : QStringLiteral("0"))
            << clinic;
    }
}

TEST_F(VisitWritesTest, TextsWithQuotesAndBackslashesAreStoredExactly) {
    const QString names[] = {QStringLiteral("O'Neil"), QStringLiteral("O''Neil"),
                             QStringLiteral("Back\\slash'"), QStringLiteral("Say \"hi\""),
                             QStringLiteral("x'); delete from patients; -- ")};
    // Each name must come back from visits unchanged. This includes the quote inside edt_polibpjs,
    // which is stored both in visits and in bpjs_registrations.
    for (const QString& name : names) {
        VisitForm form = insuredForm();
        form.edt_namapasieninbox = name;
        form.edt_namakkinbox = name + QStringLiteral(" Sr.");
        form.edt_polibpjs = QStringLiteral("0'2");
        const WrittenVisit written = registerVisit(form);
        const QString id = QString::number(written.visitId);
        EXPECT_EQ(
            db.rows(QStringLiteral("SELECT nama, nama_kk, bpjs_polyclinic_kdPoli FROM visits WHERE id=") +
                    id),
            QStringList{name + u'|' + name + QStringLiteral(" Sr.|0'2")})
            << name.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT kdpoli FROM bpjs_registrations WHERE visit_id=") + id),
                  QStringLiteral("0'2"));
    }
    // The name that reads like a delete statement is stored only as text; patients still holds its
    // 2 seeded rows.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM patients")), QStringLiteral("2"));
}

TEST_F(VisitWritesTest, PatientWithoutBirthDateStillGetsAVisitWithEmptyPatientColumns) {
    VisitForm form = generalForm();
    form.edt_noindexinbox = QStringLiteral("P002");
    form.tgl_lahirinbox = QDateTime();
    VisitLabels labels;
    // readInputs reports the zero birth date with a message beginning "error is: ". write is still
    // called with the partly filled labels and must produce a visit.
    EXPECT_TRUE(writes.readInputs(form, labels).startsWith(QStringLiteral("error is: ")));
    const WrittenVisit written = writes.write(form, labels);
    EXPECT_NE(written.visitId, 0u);
    // The empty quoted values stand where labels from the patient row and the age would go; the
    // codes copied from the form between them are still written.
    EXPECT_TRUE(
        written.statement(VisitStep::Visit)
            .contains(QStringLiteral("'Slamet','Budi','','','','','','','','','1','','2','1','','2'")))
        << written.statement(VisitStep::Visit).toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM histories")), QStringLiteral("1"));
}

// Without a health-centre row there is no bayar value to copy. histories.bayar is stored empty and
// the expense step is skipped.
TEST_F(VisitWritesTest, WithoutAHealthCentreTheHistoryHasNoFeeFlagAndNoFeeRowIsWritten) {
    db.exec(QStringLiteral("DELETE FROM healthcenters"));
    const WrittenVisit written = registerVisit(generalForm());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT visit_id, bayar FROM histories")),
              QStringList{QString::number(written.visitId) + u'|'});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")), QStringLiteral("0"));
}

// Type 2 has bayar 0, yet an expense row is still written: jumlah and bayar are 0, while js, jp
// and jb are copied from tariff 4.
TEST_F(VisitWritesTest, PatientTypeWithoutFeeGetsAFeeRowOfZero) {
    db.exec(QStringLiteral("UPDATE patients SET typepatient_id=2 WHERE id='P001'"));
    registerVisit(generalForm());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT jumlah, bayar, js, jp, jb FROM expenses")),
              QStringList{QStringLiteral("0|0|1000|2000|500")});
}

// ---------------------------------------------------------------------------
// Arrival order and attachment to the visit

TEST_F(VisitWritesTest, ArrivalOrderCountsTheHistoriesOfTheArrivalDay) {
    // Yesterday's history with urut 41 must not be counted, so the order restarts at 1 on the
    // server's current day.
    db.exec(QStringLiteral("INSERT INTO histories (visit_id, waktu_datang, urut) VALUES "
                           "(900, CURDATE() - INTERVAL 1 DAY + INTERVAL 8 HOUR, 41)"));
    VisitForm otherDate = generalForm();
    otherDate.tgl_smsinbox = QDate(2024, 9, 19); // the form's date need not be the server's
    const WrittenVisit first = registerVisit(generalForm());
    const WrittenVisit second = registerVisit(otherDate);
    const WrittenVisit third = registerVisit(insuredForm());
    // The second visit has a different form date but still gets 2, so urut counts arrivals of the
    // server's day, not visits of the form date.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT visit_id, urut FROM histories WHERE visit_id <> 900 ORDER BY id")),
        (QStringList{QString::number(first.visitId) + QStringLiteral("|1"),
                     QString::number(second.visitId) + QStringLiteral("|2"),
                     QString::number(third.visitId) + QStringLiteral("|3")}));
}

TEST_F(VisitWritesTest, RowsAttachToTheirOwnVisitWhenAnotherDeskInsertsOneMeanwhile) {
    // The history insert waits for a lock the test holds, so that another
    // desk's visit of the same date is committed between this desk's visit and
    // its later rows; they must not take that visit for the newest one of the date.
    db.exec(QStringLiteral("CREATE TRIGGER slow_history AFTER INSERT ON histories FOR EACH ROW "
                           "SET @held = GET_LOCK('hold_history', 600) + RELEASE_LOCK('hold_history')"));
    // The test takes hold_history first, so the trigger's GET_LOCK blocks the desk inside its
    // history insert.
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT GET_LOCK('hold_history', 0)")), QStringLiteral("1"));
    VisitForm form = insuredForm();
    form.cb_namapoliinbox = QStringLiteral("LABORAT");
    VisitLabels labels;
    writes.readInputs(form, labels);
    WrittenVisit written;
    QString failure;
    std::thread desk([&] {
        try {
            written = writes.write(form, labels);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    const bool waiting = db.waitForSessionIn(QStringLiteral("User lock"));
    // The P002 visit is inserted while the desk waits, so it gets a higher id than the desk's
    // visit and is committed before the desk's later rows.
    db.exec(QStringLiteral("INSERT INTO visits (patient_id, tanggal, no_kartu, bpjs_polyclinic_kdPoli) "
                           "VALUES ('P002', '2024-09-20', '0009', '009')"));
    // Releasing the lock lets the trigger finish and the desk write its remaining rows.
    db.scalar(QStringLiteral("SELECT RELEASE_LOCK('hold_history')"));
    // The thread is joined before any assertion returns, so it never outlives written and failure,
    // which it writes by reference.
    desk.join();
    ASSERT_TRUE(waiting) << "the desk never reached its history insert";
    ASSERT_EQ(failure, QString());

    const QString id = QString::number(written.visitId);
    // This confirms the other visit has the higher id, so taking the newest visit would have
    // picked it; each dependent table must instead hold only the desk's own id.
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT MAX(id) > ") + id + QStringLiteral(" FROM visits")),
              QStringLiteral("1"));
    for (const char* table : {"histories", "expenses", "bpjs_registrations", "visitlabs"})
        EXPECT_EQ(db.rows(QStringLiteral("SELECT visit_id FROM %1").arg(QString::fromLatin1(table))),
                  QStringList{id})
            << table;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT nokartu FROM bpjs_registrations")),
              QStringLiteral("0001234567890"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT patient_id FROM visitlabs")), kPatient);
}

TEST_F(VisitWritesTest, AFailingInsertUndoesTheRegistrationAndFreesTheDay) {
    // The trigger makes the expense insert fail after the visit and history inserts have already
    // run.
    db.exec(QStringLiteral("CREATE TRIGGER refuse_fee BEFORE INSERT ON expenses FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fee refused'"));
    EXPECT_THROW(
        {
            try {
                registerVisit(generalForm());
            } catch (const platform::DatabaseError& e) {
                // The server's message reaches DatabaseError::text with a "SQL Error: " prefix.
                // Rethrowing lets EXPECT_THROW check the exception type.
                EXPECT_EQ(e.text(), QStringLiteral("SQL Error: fee refused"));
                throw;
            }
        },
        platform::DatabaseError);
    // All three tables being empty shows the earlier inserts were undone together with the failed
    // one.
    for (const char* table : {"visits", "histories", "expenses"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))),
                  QStringLiteral("0"))
            << table;

    db.exec(QStringLiteral("DROP TRIGGER refuse_fee"));
    // A second desk with lockTimeoutSeconds 0 would fail at once if the failed registration still
    // held the day's lock. Its history getting urut 1 shows the undone history is not counted.
    auto otherDesk = connectTo(db);
    VisitWrites other(*otherDesk, clock);
    other.lockTimeoutSeconds = 0;
    VisitLabels labels;
    other.readInputs(generalForm(), labels);
    EXPECT_NE(other.write(generalForm(), labels).visitId, 0u);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT urut FROM histories")), QStringLiteral("1"));
}

TEST_F(VisitWritesTest, ADayLockedByAnotherDeskIsReportedAndNothingIsWritten) {
    auto otherDesk = connectTo(db);
    // The other desk takes the lock name write uses for the day: the prefix, CURDATE() and 16 hex
    // digits of SHA1 of the database name, cut to 64 characters.
    otherDesk->execute(QStringLiteral("SELECT GET_LOCK(LEFT(CONCAT('visit-arrival:', CURDATE(), ':', "
                                      "LEFT(SHA1(DATABASE()),16)),64), 0)"));
    // A zero timeout makes write give up at once instead of waiting for the other desk.
    writes.lockTimeoutSeconds = 0;
    VisitLabels labels;
    writes.readInputs(generalForm(), labels);
    try {
        writes.write(generalForm(), labels);
        ADD_FAILURE() << "the registration ran while another desk held the day";
    } catch (const platform::DatabaseError& e) {
        // The message names the server's current date, which today() returns.
        EXPECT_EQ(e.text(), QStringLiteral("Kunjungan tanggal ") + today() +
                                QStringLiteral(" sedang disimpan oleh loket lain, silahkan simpan ulang"));
    }
    // When the day's lock is not obtained, no visit row is written.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits")), QStringLiteral("0"));
}

TEST_F(VisitWritesTest, DesksRegisteringAtOnceGetDistinctArrivalOrdersAndTheirOwnRows) {
    constexpr int kEach = 10;
    auto second = connectTo(db);
    QString failures;
    std::mutex failureMutex;
    // Each thread makes its own VisitWrites on its own connection and registers kEach insured
    // visits with distinct card numbers. Failures are appended under the mutex because both
    // threads may fail.
    auto desk = [&](platform::Connection* c) {
        try {
            const VisitWrites w(*c, clock);
            for (int i = 0; i < kEach; ++i) {
                VisitForm form = insuredForm();
                form.edt_nobpjsinbox = QStringLiteral("card-%1").arg(i);
                VisitLabels labels;
                w.readInputs(form, labels);
                const WrittenVisit written = w.write(form, labels);
                (void)written;
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> guard(failureMutex);
            failures += QString::fromUtf8(e.what());
        }
    };
    std::thread one(desk, connection.get());
    std::thread two(desk, second.get());
    one.join();
    two.join();
    ASSERT_EQ(failures, QString());

    const QString total = QString::number(2 * kEach);
    // 20 histories with 20 distinct urut values, a maximum of 20 and 20 distinct visit ids show
    // that the desks never shared an arrival number or a visit.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT urut), MAX(urut), COUNT(DISTINCT visit_id) "
                               "FROM histories")),
        QStringList{total + u'|' + total + u'|' + total + u'|' + total});
    // Every insurance registration copies its own visit.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM bpjs_registrations b JOIN visits v ON v.id=b.visit_id "
                                 "AND v.no_kartu=b.nokartu")),
        total);
    // Each of the 20 visits has an expense row of its own.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT visit_id) FROM expenses")), total);
}

} // namespace
