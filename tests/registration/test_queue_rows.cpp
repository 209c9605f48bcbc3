/*
 * Checks QueueRowWrites and writeBookingCopy. One registration writes four finger_unit rows that
 * share a code: a desk, a clinic, a pharmacy and a cashier row. It writes a finger_laporan log row
 * when an origin is set, and it marks the matching booking in finger_online and its copy in
 * finger_online_pasien. QueueRowOptions choose the name prefix, the log origin, the booking status
 * to match and a trace file for the desk row. The writes of one call succeed or are undone
 * together.
 */
#include "platform/db/DatabaseError.h"
#include "registration/QueueRowWrites.h"
#include "registration_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registration;
using registration_tests::connectTo;

namespace {

// One booking of the desk channel, and queue values of a registration at
// POLI UMUM: code A005, clinic number 5, desk number 12.
class QueueRowsTest : public ::testing::Test {
protected:
    // Budi has two bookings for the same clinic, day and number 7 that differ only in status, so
    // the status option decides which one is marked.
    QueueRowsTest() : connection(connectTo(db)) {
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Budi', '2024-09-20', 'POLI UMUM', '1', '7'),"
                           "('Budi', '2024-09-20', 'POLI UMUM', '2', '7')"));
        // The booking's copy, matched through the same number 7; it is marked along with the
        // booking.
        db.exec(QStringLiteral("INSERT INTO finger_online_pasien (nama, tgl_kunjungan, poli, antrian) VALUES "
                               "('Budi', '2024-09-20', 'POLI UMUM', '7')"));
        values.code = QStringLiteral("A005");
        values.clinicNumber = QStringLiteral("5");
        values.deskNumber = QStringLiteral("12");
        values.clinic = QStringLiteral("POLI UMUM");
        values.date = QStringLiteral("2024-09-20");
        values.patientId = QStringLiteral("P001");
        values.name = QStringLiteral("Budi");
        values.patientType = QStringLiteral("UMUM");
        values.years = QStringLiteral("34");
        values.card = QStringLiteral("0");
        values.bookingClinic = QStringLiteral("POLI UMUM");
        values.bookingNumber = QStringLiteral("7");
        options.namePrefix = QStringLiteral("(Online) ");
        options.registrationOrigin = QStringLiteral("Online");
    }

    // Each row's columns are joined with '|' in id order, which is the order the rows were
    // written.
    QStringList queueRows() {
        return db.rows(QStringLiteral(
            "SELECT unitid, poli_rujukan, poli, kode_poli, kode, NoUrut, NoIndex, NoPasien, NamaPasien, "
            "TanggalFingger, status, kasir, obat, printer, jenispasien, umur, nokartu FROM finger_unit ORDER "
            "BY id"));
    }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> connection;
    QueueRowValues values;
    QueueRowOptions options;
};

TEST_F(QueueRowsTest, FourRowsShareTheCodeWithTheColumnsOfTheirQueue) {
    QueueRowWrites(*connection, options).writeAll(values);
    // Patient, prefixed name, day, then the status, cashier and pharmacy flags shared by all four
    // rows.
    const QString tail = QStringLiteral("P001|(Online) Budi|2024-09-20|Belum|Belum|Belum|");
    // Desk and clinic rows name their own unit in poli_rujukan. Only the desk row has the code in
    // kode_poli, and it uses desk number 12 as index too. The clinic row has number 5 with the
    // code as index. Pharmacy and cashier rows have number 12, no referral and an empty printer
    // column.
    EXPECT_EQ(queueRows(),
              (QStringList{
                  QStringLiteral("Pendaftaran|Pendaftaran|POLI UMUM|A005|A005|12|12|") + tail +
                      QStringLiteral("Belum|UMUM|34|0"),
                  QStringLiteral("POLI UMUM|POLI UMUM|POLI UMUM||A005|5|A005|") + tail +
                      QStringLiteral("Belum|UMUM|34|0"),
                  QStringLiteral("Obat||POLI UMUM||A005|12|A005|") + tail + QStringLiteral("|UMUM|34|0"),
                  QStringLiteral("Kasir||POLI UMUM||A005|12|A005|") + tail + QStringLiteral("|UMUM|34|0"),
              }));
    // A non-empty origin adds one log row named Daftar, with the origin in test and a time stamp.
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT nama, kode, idpasien, test, tanggal IS NOT NULL FROM finger_laporan")),
        QStringList{QStringLiteral("Daftar|A005|P001|Online|1")});
}

// Status "1" marks only the booking with that status, and an empty status marks every booking with
// number 7. In both cases the copy also gets the padded code and sudah.
TEST_F(QueueRowsTest, BookingOfTheDeskChannelIsMarkedDoneWithThePaddedCode) {
    struct Case {
        const char* name;
        QString status;
        QStringList online;
    };
    const Case cases[] = {
        {"deskChannelOnly",
         QStringLiteral("1"),
         {QStringLiteral("1|A005|sudah"), QStringLiteral("2||Belum")}},
        {"anyChannel", QString(), {QStringLiteral("1|A005|sudah"), QStringLiteral("2|A005|sudah")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unmarks both bookings so the second case starts from the same state as the first.
        db.exec(QStringLiteral("UPDATE finger_online SET no_apm='', flag='Belum'"));
        options.bookingStatus = c.status;
        QueueRowWrites(*connection, options).writeDeskRow(values);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT status, no_apm, flag FROM finger_online ORDER BY id")),
                  c.online);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(no_apm,'|',flag) FROM finger_online_pasien")),
              QStringLiteral("A005|sudah"));
}

// Registrations without a booking (the queue form, the hand-over) mark no
// booking and no copy, although copies of the day carry no booking number.
TEST_F(QueueRowsTest, RegistrationWithoutABookingMarksNothing) {
    db.exec(QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Ani', '2024-09-20', 'POLI UMUM', '1', '')"));
    db.exec(QStringLiteral("INSERT INTO finger_online_pasien (nama, tgl_kunjungan, poli, antrian) VALUES "
                           "('Ani', '2024-09-20', 'POLI UMUM', ''),('Tono', '2024-09-20', 'POLI UMUM', '')"));
    for (const QString& booking : {QString(), QStringLiteral(" ")}) {
        SCOPED_TRACE(booking.toStdString());
        values.bookingNumber = booking;
        QueueRowWrites(*connection, options).writeDeskRow(values);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_unit WHERE unitid='Pendaftaran'")),
                  booking.isEmpty() ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag<>'Belum' OR "
                                           "no_apm<>''")),
                  QStringLiteral("0"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online_pasien WHERE flag<>'Belum' OR "
                                           "no_apm<>''")),
                  QStringLiteral("0"));
    }
}

// Quotes and a backslash are stored unchanged and all four rows agree on the name. A quoted
// condition in the booking clinic matches no booking.
TEST_F(QueueRowsTest, ValuesWithQuotesAreStoredAsTyped) {
    values.name = QStringLiteral("Budi \"Bob\" O'Neil\\");
    values.bookingClinic = QStringLiteral("x\" or \"1\"=\"1");
    QueueRowWrites(*connection, options).writeAll(values);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT NamaPasien) FROM finger_unit")),
              QStringLiteral("1"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NamaPasien FROM finger_unit LIMIT 1")),
              QStringLiteral("(Online) Budi \"Bob\" O'Neil\\"));
    // The clinic text is compared, not executed: no booking matches it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
}

// The trigger refuses only the cashier row, yet the other queue rows, the log row and the booking
// mark from the same call are undone with it.
TEST_F(QueueRowsTest, RowsOfARegistrationStandOrFallTogether) {
    db.exec(QStringLiteral("CREATE TRIGGER no_cashier BEFORE INSERT ON finger_unit FOR EACH ROW "
                           "BEGIN IF NEW.unitid = 'Kasir' THEN SIGNAL SQLSTATE '45000' "
                           "SET MESSAGE_TEXT = 'cashier refused'; END IF; END"));
    EXPECT_THROW(QueueRowWrites(*connection, options).writeAll(values), platform::DatabaseError);
    EXPECT_TRUE(queueRows().isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_online WHERE flag='sudah'")),
              QStringLiteral("0"));
}

// With no origin, no log row is written. The trace file goes to the current folder, so the test
// switches to a temporary folder for the write; the trimmed content equals the desk row statement
// for the same values and prefix.
TEST_F(QueueRowsTest, OptionsChooseTheLogRowAndTheDeskTraceFile) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    options.registrationOrigin.clear();
    options.deskRowTraceFile = QStringLiteral("pendaftaran button3.txt");
    options.namePrefix = QStringLiteral("(OnsiteUlang) ");
    QueueRowWrites(*connection, options).writeAll(values);
    QDir::setCurrent(previous);

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_laporan")), QStringLiteral("0"));
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM finger_unit WHERE NamaPasien='(OnsiteUlang) Budi'")),
        QStringLiteral("4"));
    QFile trace(dir.filePath(QStringLiteral("pendaftaran button3.txt")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(trace.readAll()).trimmed(),
              deskRowStatement(*connection, values, options.namePrefix));
}

// The copy is saved to test3.sql in the current folder and inserted. The inserted row holds the
// given values, with pesan set to Online and the booking number 7 in no_apm.
TEST_F(QueueRowsTest, BookingCopyIsSavedToItsTraceFileBeforeItRuns) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    BookingCopy copy{QStringLiteral("P001"), QStringLiteral("0"),          QStringLiteral("Budi"),
                     QStringLiteral("0812"), QStringLiteral("2024-09-19"), QStringLiteral("2024-09-20"),
                     QStringLiteral("1"),    QStringLiteral("7"),          QStringLiteral("POLI UMUM")};
    writeBookingCopy(*connection, copy, QStringLiteral("test3.sql"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("test3.sql"))));
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT CONCAT_WS('|',patient_id,no_hp,tgl_sms,tgl_kunjungan,unit_id,pesan,"
                                 "no_apm,poli) FROM finger_online_pasien WHERE patient_id='P001'")),
        QStringLiteral("P001|0812|2024-09-19|2024-09-20|1|Online|7|POLI UMUM"));
}

} // namespace
