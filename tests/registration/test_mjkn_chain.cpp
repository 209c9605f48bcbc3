/*
 * Tests MjknChain, which registers a mobile booking. It maps the insurer clinic code to a local
 * clinic, takes the day's next queue numbers, writes finger_unit rows for Pendaftaran, the clinic,
 * Obat and Kasir, then copies the booking into finger_online_pasien and marks it, varying by the
 * traits of each deliverable. The fixture moves the process into a temporary directory so traces
 * land there, seeds a day's queue and two bookings of one card, and fixes the clock on that day.
 * Tests check rows, numbers left in MjknInboxFields, rollback on any failing step with the day's
 * NumberingLock left free, statement texts, the SPinsertFingerUnitJKN path and lost commit
 * answers.
 */
#include "core/Edition.h"
#include "platform/db/DatabaseError.h"
#include "registration/MjknChain.h"
#include "registration_fixture.h"
#include "support/LinkRelay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registration;
using core::Deliverable;
using registration_tests::clockAt;
using registration_tests::connectTo;

namespace {

// The day of the fixed clock and of every seeded queue row and booking.
const QString kDay = QStringLiteral("2024-09-20");

// A health centre with POLI UMUM (sick, letter A, insurer code 001), KIA
// (healthy, letter B, 002) and a clinic mapped to a letter its kind cannot
// use (009). POLI UMUM has today the numbers 1 to 3, all waiting, none
// called; the registration desk is at 7. One mobile and one desk booking of
// the same card for POLI UMUM today.
class MjknChainTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so db exists before connectTo uses it. previousDir
    // holds the old directory before the body switches into workDir, which the destructor undoes.
    MjknChainTest() : connection(connectTo(db)), previousDir(QDir::currentPath()) {
        QDir::setCurrent(workDir.path());
        // Unit 11 is POLI UMUM's kdPoliAntrian, which the machine edition reports as the clinic id
        // instead of unit 1.
        db.exec(QStringLiteral("INSERT INTO units (id, unit) VALUES (1,'POLI UMUM'),(3,'KIA'),(5,'POLI "
                               "SALAH'),(11,'UMUM ANTRIAN')"));
        db.exec(QStringLiteral(
            "INSERT INTO units_antrian (id, unit) VALUES (31,'POLI UMUM'),(33,'KIA'),(35,'POLI SALAH')"));
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, kddoktermjkn) VALUES ('POLI UMUM','A','1',1,11,'001','D1'),"
            "('KIA','B','0',3,13,'002','D2'),('POLI SALAH','P','1',5,15,'009','D9')"));
        // Today's POLI UMUM queue holds numbers 1 to 3 and the desk is at 7, so the next booking
        // gets A004, desk 8 and 3 waiting. The A040 row of the day before must not count.
        db.exec(QStringLiteral(
            "INSERT INTO finger_unit (TanggalFingger, UnitID, NoUrut, NoIndex, kode, status) VALUES "
            "('2024-09-20','Pendaftaran',7,'7','A003','Sudah'),"
            "('2024-09-20','POLI UMUM',1,'A001','A001','Belum'),"
            "('2024-09-20','POLI UMUM',2,'A002','A002','Belum'),"
            "('2024-09-20','POLI UMUM',3,'A003','A003','Belum'),"
            "('2024-09-19','POLI UMUM',40,'A040','A040','Belum')"));
        // Two bookings of the same card, with status 2 and status 1; which one gets marked differs
        // by edition.
        db.exec(QStringLiteral(
            "INSERT INTO finger_online (no_bpjs, nama, tgl_sms, tgl_kunjungan, unit_id, poli, status, flag, "
            "kodedoktermjkn) VALUES ('0001234','SITI','2024-09-18','2024-09-20','001','POLI "
            "UMUM','2','Belum','D1'),"
            "('0001234','SITI','2024-09-18','2024-09-20','001','POLI UMUM','1','Belum','D1')"));
    }
    // Restores the directory so later tests do not run inside a removed temporary directory.
    ~MjknChainTest() override { QDir::setCurrent(previousDir); }

    // The queue-row procedure of the machine edition, taken from the project's
    // procedure file when the template database lacks it.
    void ensureQueueRowProcedure() {
        // Returns at once when the procedure exists; otherwise its text is cut up to the first END
        // // after CREATE PROCEDURE, and end + 3 keeps END without the delimiter.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.routines WHERE "
                                     "routine_schema=DATABASE() AND routine_name='SPinsertFingerUnitJKN'")) !=
            QStringLiteral("0"))
            return;
        QFile file(QStringLiteral(DESK_SOURCE_DIR "/db/procedures.sql"));
        // A failing assertion here returns only from this helper, not from the test.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype begin = text.indexOf(QStringLiteral("CREATE PROCEDURE SPinsertFingerUnitJKN"));
        const qsizetype end = text.indexOf(QStringLiteral("END //"), begin);
        ASSERT_TRUE(begin >= 0 && end > begin);
        db.exec(text.mid(begin, end + 3 - begin));
    }

    static MjknInboxFields booking(const QString& insurerCode = QStringLiteral("001"),
                                   const QDate& visit = QDate(2024, 9, 20)) {
        return registration_tests::mjknBooking(insurerCode, visit);
    }

    // Builds a fresh chain per call; all of them share the fixture's connection and fixed clock
    // and use the given deliverable's traits.
    MjknChain chain(Deliverable deliverable) {
        return MjknChain(*connection, core::traitsOf(deliverable), clock);
    }

    // The day's queue rows of a unit: code|NoIndex|NoUrut|name|urutnunggu|antreanterakhir|flag_jkn.
    QStringList queueRows(const QString& day = kDay) {
        // Rows whose NoPasien is empty or NULL are left out, so the seeded queue is not listed.
        // db.rows joins each row's columns with '|' in this SELECT's order, which starts with
        // UnitID.
        return db.rows(
            QStringLiteral("SELECT UnitID, kode, NoIndex, NoUrut, NamaPasien, poli, urutnunggu, "
                           "antreanterakhir, flag_jkn, printer, poli_rujukan, kode_poli, umur, NoKartu, "
                           "JenisPasien FROM finger_unit WHERE TanggalFingger='%1' AND NoPasien<>'' "
                           "ORDER BY id")
                .arg(day));
    }
    // The lock of the day is free again: another desk gets it at once.
    void expectLockFree(const QString& day = kDay) {
        // The attempt uses a second connection rather than the chain's, and must construct the
        // lock for the same day without throwing.
        auto other = connectTo(db);
        EXPECT_NO_THROW(NumberingLock(*other, day, 0));
    }
    // Gives an empty string when the trace file was not written.
    QString trace(const QString& file) const {
        QFile f(QDir(workDir.path()).filePath(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> connection;
    platform::Clock clock = clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 30)));
    QTemporaryDir workDir;
    QString previousDir;
};

TEST_F(MjknChainTest, BaseChainWritesTheFourQueueRowsAndMarksTheBooking) {
    MjknInboxFields fields = booking();
    // TandroReg_u3_2024 runs the base chain: no poll timer, no trace files and no log row.
    const MjknChainEnd end = chain(Deliverable::TandroReg_u3_2024).run(fields);

    EXPECT_TRUE(end.completed);
    EXPECT_FALSE(end.startPollTimer);
    EXPECT_EQ(end.message, QString());
    EXPECT_EQ(fields.edt_kodepoliinbox, QStringLiteral("1"));
    EXPECT_EQ(fields.cb_namapoliinbox, QStringLiteral("POLI UMUM"));
    // A004 follows the day's three clinic numbers, desk 8 follows 7, and 3 bookings are waiting.
    EXPECT_EQ(fields.numbers.lbl_NoUrut, QStringLiteral("A004"));
    EXPECT_EQ(fields.numbers.lbl_NoUrutLoket, QStringLiteral("8"));
    EXPECT_EQ(fields.numbers.lbl_nungguantrian, QStringLiteral("3"));

    // Age 34, card and patient type close every row. Desk and clinic rows carry urutnunggu 3,
    // while the Obat and Kasir rows take the desk number 8 as NoUrut and leave the columns before
    // the tail empty.
    const QString tail = QStringLiteral("|34|0001234|BPJS PBI");
    EXPECT_EQ(
        queueRows(),
        QStringList(
            {QStringLiteral("Pendaftaran|A004|8|8|(M-JKN) SITI|POLI UMUM|3|||Belum|Pendaftaran|A004") + tail,
             QStringLiteral("POLI UMUM|A004|A004|4|(M-JKN) SITI|POLI UMUM|3|||Belum|POLI UMUM|") + tail,
             QStringLiteral("Obat|A004|A004|8|(M-JKN) SITI|POLI UMUM||||||") + tail,
             QStringLiteral("Kasir|A004|A004|8|(M-JKN) SITI|POLI UMUM||||||") + tail}));

    // The copy keeps "BPJS" and gets the padded code; the desk booking is
    // marked, the mobile one (status "2") is not the base's to mark.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT patient_id, no_bpjs, nama, no_hp, tgl_sms, tgl_kunjungan, unit_id, "
                               "pesan, no_apm, poli, flag FROM finger_online_pasien")),
        QStringList(
            {QStringLiteral("1501|0001234|SITI|0|2024-09-18|2024-09-20|001|BPJS|A004|POLI UMUM|sudah")}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT status, no_apm, flag FROM finger_online ORDER BY status")),
              QStringList({QStringLiteral("1|A004|sudah"), QStringLiteral("2||Belum")}));
    // The base writes neither a finger_laporan row nor a visit.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits")), QStringLiteral("0"));
    expectLockFree();
    // Nothing was traced into the working directory.
    EXPECT_TRUE(QDir(workDir.path()).entryList(QDir::Files).isEmpty());

    // The next booking of the clinic takes the next numbers.
    MjknInboxFields second = booking();
    second.edt_nobpjsinbox = QStringLiteral("0009999");
    chain(Deliverable::TandroReg_u3_2024).run(second);
    EXPECT_EQ(second.numbers.lbl_NoUrut, QStringLiteral("A005"));
    EXPECT_EQ(second.numbers.lbl_NoUrutLoket, QStringLiteral("9"));
    EXPECT_EQ(second.numbers.lbl_nungguantrian, QStringLiteral("4"));
}

// One case per deliverable whose chain differs; each field is what that edition must leave behind.
struct EditionCase {
    const char* name;
    Deliverable deliverable;
    // The machine's "11" is the mapping's kdPoliAntrian; "1" is its kdPoli_puskesmas.
    const char* clinicId;
    const char* markedStatus; // the booking marked "sudah"
    const char* deskFlagJkn;
    const char* logTest; // "" no service-log row
    bool startsPoll;
};

// Lets gtest name a failing parameter by its name field instead of printing the struct's bytes.
void PrintTo(const EditionCase& c, std::ostream* os) {
    *os << c.name;
}

class MjknChainEditions : public MjknChainTest, public ::testing::WithParamInterface<EditionCase> {};

TEST_P(MjknChainEditions, WriteTheEditionsRows) {
    const EditionCase& c = GetParam();
    MjknInboxFields fields = booking();
    const MjknChainEnd end = chain(c.deliverable).run(fields);

    EXPECT_TRUE(end.completed);
    EXPECT_EQ(end.startPollTimer, c.startsPoll);
    EXPECT_EQ(fields.edt_kodepoliinbox, QString::fromLatin1(c.clinicId));
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT UnitID, flag_jkn FROM finger_unit WHERE NoPasien='1501' ORDER BY id")),
        QStringList({QStringLiteral("Pendaftaran|") + QString::fromLatin1(c.deskFlagJkn),
                     QStringLiteral("POLI UMUM|"), QStringLiteral("Obat|"), QStringLiteral("Kasir|")}));
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT status FROM finger_online WHERE flag='sudah' AND no_apm='A004'")),
        QStringList({QString::fromLatin1(c.markedStatus)}));
    const QStringList log = db.rows(QStringLiteral("SELECT nama, kode, idpasien, test FROM finger_laporan"));
    // An empty logTest has a zero first character, meaning no finger_laporan row is expected.
    if (*c.logTest)
        EXPECT_EQ(log, QStringList({QStringLiteral("Daftar|A004|1501|") + QString::fromLatin1(c.logTest)}));
    else
        EXPECT_TRUE(log.isEmpty());
}

// Only the machine edition marks the status 2 booking, sets flag_jkn 1 on the desk row, logs an
// M-JKN row and asks for the poll timer.
INSTANTIATE_TEST_SUITE_P(
    MjknChain, MjknChainEditions,
    ::testing::Values(EditionCase{"registration", Deliverable::TandroReg_u3_2024, "1", "1", "", "", false},
                      EditionCase{"cloud", Deliverable::TandroCloud, "1", "1", "", "", false},
                      EditionCase{"machine", Deliverable::Kelvasi_u1_2024, "11", "2", "1", "M-JKN", true}));

TEST_F(MjknChainTest, InsurerCodeWithoutMappingEndsWithNothingWritten) {
    // Code 777 has no mapping, so the chain stops before taking numbers. It is not completed, the
    // fields stay empty and no row, copy or mark is written.
    MjknInboxFields fields = booking(QStringLiteral("777"));
    const MjknChainEnd end = chain(Deliverable::Kelvasi_u1_2024).run(fields);

    EXPECT_FALSE(end.completed);
    EXPECT_FALSE(end.startPollTimer);
    EXPECT_EQ(fields.cb_namapoliinbox, QString());
    EXPECT_EQ(fields.edt_kodepoliinbox, QString());
    EXPECT_EQ(fields.numbers.lbl_polisakit, QString());
    EXPECT_TRUE(queueRows().isEmpty());
    // Not registered: not even the booking copy stays.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
    expectLockFree();
}

TEST_F(MjknChainTest, ClinicWithoutALetterOfItsKindIsRefusedNotGivenTheLastCode) {
    // Installed up front because u2, one of the two deliverables looped over, writes its queue
    // rows through it.
    ensureQueueRowProcedure();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        MjknInboxFields fields = booking();
        chain(d).run(fields); // A004 of POLI UMUM stays in the labels
        // Another booking of the card, pending, at the clinic without a letter.
        db.exec(QStringLiteral("UPDATE finger_online SET flag='Belum'"));
        // 009 maps to POLI SALAH, whose letter P the fixture describes as one its kind cannot use.
        fields.lbl_bpjs_kode_poli = QStringLiteral("009");
        const int rowsBefore = queueRows().size();
        // The run throws AppError and adds no queue row, yet the clinic name is already filled in,
        // so mapping ran before the refusal.
        EXPECT_THROW(chain(d).run(fields), platform::AppError);
        EXPECT_EQ(queueRows().size(), rowsBefore);
        EXPECT_EQ(fields.cb_namapoliinbox, QStringLiteral("POLI SALAH"));
        // The one log row is the first run's, so the refused run logged nothing.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("1"));
        expectLockFree();
        // Clearing the written rows lets the second deliverable start from A004 again.
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE NoPasien<>''"));
        db.exec(QStringLiteral("DELETE FROM finger_laporan"));
    }
}

TEST_F(MjknChainTest, FailingRowLeavesNoHalfRegistrationAndTheBookingPending) {
    // The trigger fails only the Kasir insert, the last of the four queue rows, so the three rows
    // before it must be taken back too.
    db.exec(
        QStringLiteral("CREATE TRIGGER no_cashier BEFORE INSERT ON finger_unit FOR EACH ROW BEGIN IF "
                       "NEW.UnitID='Kasir' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='kasir gagal'; END "
                       "IF; END"));
    MjknInboxFields fields = booking();
    try {
        chain(Deliverable::Kelvasi_u1_2024).run(fields);
        FAIL() << "the cashier row did not fail";
    } catch (const platform::DatabaseError& e) {
        // The trigger's SIGNAL text reaches the caller inside the DatabaseError.
        EXPECT_TRUE(e.text().contains(QStringLiteral("kasir gagal"))) << e.text().toStdString();
    }
    EXPECT_TRUE(queueRows().isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
    expectLockFree();
}

TEST_F(MjknChainTest, AStepThatFailsLeavesNothingAndTheRetryWritesOneCopy) {
    struct Case {
        const char* name;
        QString table;
        QString event;
        QString condition;
    };
    // Each case refuses one step through a trigger that refuseStep creates; condition 1 refuses
    // every row of that event.
    const std::vector<Case> cases = {
        {"booking copy", "finger_online_pasien", "INSERT", "1"},
        {"desk row", "finger_unit", "INSERT", "NEW.UnitID='Pendaftaran'"},
        {"booking mark", "finger_online", "UPDATE", "1"},
        {"mark of the copy", "finger_online_pasien", "UPDATE", "1"},
        {"log row", "finger_laporan", "INSERT", "1"},
        {"clinic row", "finger_unit", "INSERT", "NEW.UnitID='POLI UMUM'"},
        {"pharmacy row", "finger_unit", "INSERT", "NEW.UnitID='Obat'"},
        {"cashier row", "finger_unit", "INSERT", "NEW.UnitID='Kasir'"},
    };
    // Counts of copies, queue rows, log rows and marked bookings, in that order.
    const auto written = [this] {
        return QStringList{
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien")),
            QString::number(queueRows().size()),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'"))};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's retry is removed and every booking is reset, so each case starts
        // from the fixture's bookings.
        db.exec(QStringLiteral("DELETE FROM finger_online_pasien"));
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE NoPasien<>''"));
        db.exec(QStringLiteral("DELETE FROM finger_laporan"));
        db.exec(QStringLiteral("UPDATE finger_online SET flag='Belum', no_apm=''"));
        registration_tests::refuseStep(db, c.event, c.table, c.condition);
        MjknInboxFields fields = booking();
        EXPECT_THROW(chain(Deliverable::Kelvasi_u1_2024).run(fields), platform::DatabaseError);
        EXPECT_EQ(written(), QStringList({"0", "0", "0", "0"}));
        expectLockFree();

        // The trigger is dropped by the name refuseStep gives it. The retry must then write
        // exactly one copy, four rows, one log row and one mark, with nothing left over from the
        // failed try.
        db.exec(QStringLiteral("DROP TRIGGER refuse_step"));
        MjknInboxFields retry = booking();
        EXPECT_TRUE(chain(Deliverable::Kelvasi_u1_2024).run(retry).completed);
        EXPECT_EQ(written(), QStringList({"1", "4", "1", "1"}));
    }
}

TEST_F(MjknChainTest, ValuesAreStoredAsGivenAndCannotWidenTheBookingUpdate) {
    // A second pending booking of the day with card 0005555, which a widened update would also
    // mark.
    db.exec(QStringLiteral("INSERT INTO finger_online (no_bpjs, tgl_kunjungan, poli, status, flag) VALUES "
                           "('0005555','2024-09-20','POLI UMUM','1','Belum')"));
    MjknInboxFields fields = booking();
    fields.edt_namapasieninbox = QStringLiteral("O\"Brien \\ 'x' 100%");
    // The card text reads as an always-true condition; since no booking has this card, no row may
    // be marked.
    fields.edt_nobpjsinbox = QStringLiteral("x\" or \"1\"=\"1");
    const MjknChainEnd end = chain(Deliverable::TandroReg_u3_2024).run(fields);

    EXPECT_TRUE(end.completed);
    // The name comes back with its double quote, backslash, apostrophe and percent unchanged,
    // behind the (M-JKN) prefix.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT DISTINCT NamaPasien FROM finger_unit WHERE NoPasien='1501'")),
              QStringList({QStringLiteral("(M-JKN) O\"Brien \\ 'x' 100%")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT no_bpjs FROM finger_online_pasien")), fields.edt_nobpjsinbox);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
}

TEST_F(MjknChainTest, ClinicMappingIsLowerCasedAndFollowsTheEdition) {
    // The insurer code is lower-cased and its double quote escaped, so AB"1 becomes "ab\"1" in the
    // condition.
    EXPECT_EQ(
        mjknClinicMappingStatement(*connection, core::traitsOf(Deliverable::TandroReg_u3_2024),
                                   QStringLiteral("AB\"1")),
        QStringLiteral("select a.kdpoli_puskesmas, a.kdpoli_bpjs, a.nmpoli from bpjs_polyclinics_puskesmas "
                       "as a  where a.kdpoli_bpjs=\"ab\\\"1\" limit 1 "));
    // The machine edition selects kdpoliantrian and joins finger_online on the doctor code.
    EXPECT_EQ(
        mjknClinicMappingStatement(*connection, core::traitsOf(Deliverable::Kelvasi_u1_2024),
                                   QStringLiteral("001")),
        QStringLiteral("select a.kdpoliantrian, a.kdpoli_bpjs, a.nmpoli from bpjs_polyclinics_puskesmas as "
                       "a left join finger_online b on b.kodedoktermjkn=a.kddoktermjkn  where "
                       "a.kdpoli_bpjs=\"001\" limit 1 "));

    // An insurer code in other letter case still finds its clinic.
    db.exec(
        QStringLiteral("UPDATE bpjs_polyclinics_puskesmas SET kdpoli_bpjs='UMU' WHERE nmpoli='POLI UMUM'"));
    // With the stored code in capitals, mapClinic alone still finds POLI UMUM from UMU.
    MjknInboxFields fields = booking(QStringLiteral("UMU"));
    chain(Deliverable::TandroReg_u3_2024).mapClinic(fields);
    EXPECT_EQ(fields.cb_namapoliinbox, QStringLiteral("POLI UMUM"));
}

// ---------------------------------------------------------------------------
// The queue rows written by the stored procedure

TEST_F(MjknChainTest, ProcedureWritesTheRowsOfAVisitOnAnotherDay) {
    // Only u2 uses the procedure. The booking's day differs from the server's, so the date is
    // passed quoted and the trace name ends in besok.
    ensureQueueRowProcedure();
    MjknInboxFields fields = booking();
    const MjknChainEnd end = chain(Deliverable::Kelvasi_u2_2024).run(fields);

    EXPECT_TRUE(end.completed);
    EXPECT_TRUE(end.startPollTimer);
    EXPECT_EQ(end.message, QString());
    EXPECT_NE(fields.lbl_tanggalskrg, kDay);
    // The expected call passes code, day, patient, card, the name with its (M-JKNQ8) prefix, age
    // and type, then 8 and 4, the NoUrut of the desk and clinic rows below.
    const QString call = mjknProcedureCallStatement(*connection, fields, false);
    EXPECT_EQ(call, QStringLiteral("call SPinsertFingerUnitJKN(\"A004\",\"2024-09-20\",\"1501\",\"0001234\", "
                                   "\"(M-JKNQ8) SITI\",\"34\",\"BPJS PBI\", \"8\",\"4\",\"POLI UMUM\");"));
    // The trace holds the exact call followed by CRLF.
    EXPECT_EQ(trace(QStringLiteral("call sp SPinsertFingerUnitJKN besok")), call + QStringLiteral("\r\n"));
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT UnitID, kode, NoUrut, NamaPasien, flag_jkn FROM finger_unit WHERE "
                               "NoPasien='1501' ORDER BY id")),
        QStringList({QStringLiteral("Pendaftaran|A004|8|(M-JKNQ8) SITI|1"),
                     QStringLiteral("POLI UMUM|A004|4|(M-JKNQ8) SITI|"),
                     QStringLiteral("Obat|A004|8|(M-JKNQ8) SITI|"),
                     QStringLiteral("Kasir|A004|8|(M-JKNQ8) SITI|")}));
    // u2 marks the status 2 booking with A004, marks the copy and logs M-JKNQ8.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT status, no_apm FROM finger_online WHERE flag='sudah'")),
              QStringList({QStringLiteral("2|A004")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT no_apm FROM finger_online_pasien WHERE flag='sudah'")),
              QStringLiteral("A004"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT kode, test FROM finger_laporan")),
              QStringList({QStringLiteral("A004|M-JKNQ8")}));
    expectLockFree();
}

TEST_F(MjknChainTest, ProcedureOfAVisitTodayGetsTheServerTime) {
    ensureQueueRowProcedure();
    const QString today = db.scalar(QStringLiteral("SELECT CURDATE()"));
    // The booking is dated the server's today, so the seeded queue of kDay does not count and
    // numbering starts at A001. The call passes now() in place of a quoted date.
    MjknInboxFields fields = booking(QStringLiteral("001"), QDate::fromString(today, Qt::ISODate));
    const MjknChainEnd end = chain(Deliverable::Kelvasi_u2_2024).run(fields);

    EXPECT_TRUE(end.completed);
    EXPECT_EQ(fields.lbl_tanggalskrg, today);
    EXPECT_EQ(fields.numbers.lbl_NoUrut, QStringLiteral("A001"));
    EXPECT_TRUE(trace(QStringLiteral("call sp SPinsertFingerUnitJKN skrg"))
                    .startsWith(QStringLiteral("call SPinsertFingerUnitJKN(\"A001\",now(),\"1501\",")));
    EXPECT_EQ(queueRows(today).size(), 4);
}

TEST_F(MjknChainTest, FailedProcedureIsReportedAndLeavesTheBookingPending) {
    ensureQueueRowProcedure();
    db.exec(QStringLiteral("DROP PROCEDURE SPinsertFingerUnitJKN"));
    MjknInboxFields fields = booking();
    // With the procedure gone, the run ends without an exception. It is not completed, asks for no
    // poll timer, returns a message with the server's error, and leaves no mark, copy or log.
    const MjknChainEnd end = chain(Deliverable::Kelvasi_u2_2024).run(fields);

    EXPECT_FALSE(end.completed);
    EXPECT_FALSE(end.startPollTimer);
    EXPECT_TRUE(end.message.startsWith(QStringLiteral("SPinsertFingerUnitJKN besok tidak jalan: ")));
    EXPECT_TRUE(end.message.contains(QStringLiteral("SPinsertFingerUnitJKN does not exist")))
        << end.message.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("0"));
    expectLockFree();
}

} // namespace

// The link drops the answer of the chain's COMMIT after the server wrote it
// (u1: rows and marks in one transaction; u2: the copy and marks after the
// procedure's rows). The machine looks it up once the lost session is gone:
// nothing is said as failed, nothing of it is taken back, and the booking
// stays registered once for the check-in's search to finish its visit.
TEST_F(MjknChainTest, ACommitWhoseAnswerIsLostIsLookedUpAndNotToldAsFailed) {
    ensureQueueRowProcedure();
    for (Deliverable d : {Deliverable::Kelvasi_u1_2024, Deliverable::Kelvasi_u2_2024}) {
        SCOPED_TRACE(d == Deliverable::Kelvasi_u1_2024 ? "u1" : "u2");
        // Each deliverable starts with its bookings pending and the previous run's rows removed.
        db.exec(QStringLiteral("DELETE FROM finger_unit WHERE NoPasien<>''"));
        db.exec(QStringLiteral("DELETE FROM finger_online_pasien"));
        db.exec(QStringLiteral("DELETE FROM finger_laporan"));
        db.exec(QStringLiteral("UPDATE finger_online SET flag='Belum', no_apm=NULL"));
        testing_support::LinkRelay link(db.server().port);
        // The chain's connection is closed and given the relay's port, so the chain's statements
        // reach the server through the relay.
        connection->disconnect();
        connection->port = link.port();
        link.cut = testing_support::LinkRelay::Cut::AnswerOfCommit;
        MjknInboxFields fields = booking();
        MjknChainEnd end;
        // An AppError is recorded as a failure instead of ending the loop, so the checks below
        // still run.
        try {
            end = chain(d).run(fields);
        } catch (const platform::AppError& told) {
            ADD_FAILURE() << "told as failed: " << told.text().toStdString();
        }
        // One cut and no message, and everything stays written: four A004 rows, one marked copy
        // and one marked booking.
        EXPECT_EQ(link.cuts, 1);
        EXPECT_EQ(end.message, QString());
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_unit WHERE NoPasien<>'' AND kode='A004'")),
            QStringLiteral("4"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien WHERE flag='sudah' AND "
                                           "no_apm='A004'")),
                  QStringLiteral("1"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
                  QStringLiteral("1"));
        // The connection gets the server's port back before the relay goes out of scope at the end
        // of the iteration.
        connection->disconnect();
        connection->port = db.server().port;
        expectLockFree();
    }
}

// u2: the answer of the queue-row procedure, which commits by itself, is lost
// after the rows were written. The machine finds them once the lost session
// is ended and says nothing false ("tidak jalan"); the rows wait, with their
// booking still pending, for the check-in's search of what a run left.
TEST_F(MjknChainTest, AProcedureWhoseAnswerIsLostIsLookedUpAndNotToldAsFailed) {
    ensureQueueRowProcedure();
    testing_support::LinkRelay link(db.server().port);
    connection->disconnect();
    connection->port = link.port();
    // Only u2 calls the procedure whose answer is cut here.
    link.statement = "call SPinsertFingerUnitJKN";
    link.cut = testing_support::LinkRelay::Cut::AnswerOfCommit;
    MjknInboxFields fields = booking();
    MjknChainEnd end;
    // The run neither throws nor tells anything, yet it is not completed. The four rows exist
    // while no booking is marked.
    EXPECT_NO_THROW(end = chain(Deliverable::Kelvasi_u2_2024).run(fields));
    EXPECT_EQ(link.cuts, 1);
    EXPECT_EQ(end.message, QString());
    EXPECT_FALSE(end.completed);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_unit WHERE NoPasien<>'' AND kode='A004'")),
        QStringLiteral("4"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
    connection->disconnect();
    connection->port = db.server().port;
    expectLockFree();
}
