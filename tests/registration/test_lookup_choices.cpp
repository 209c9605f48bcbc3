/*
 * Tests the registration lookup helpers against a test database: the five name lists and their id
 * lookups, the visit-kind codes and the insurer's clinic lists, the patient-type caption and
 * enabling, and the remembered choices written to a settings file and read back. Each fixture test
 * runs the constructor first, so every test starts from the same seeded rows. Rows are written
 * through the fixture's database object and read back through a separate connection. The
 * visit-kind and remembered-choice tests need no database and use plain TEST.
 */
#include "core/AppSettings.h"
#include "platform/db/DatabaseError.h"
#include "registration/LookupChoices.h"
#include "registration_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registration;
using registration_tests::connectTo;

namespace {

// Staff with an inactive namesake, duplicated names in the other lists, and
// the insurer's clinics of both visit kinds.
class LookupChoicesTest : public ::testing::Test {
protected:
    // The connection is opened before any rows are inserted, so the lookups below must see rows
    // committed after the connection was made.
    LookupChoicesTest() : connection(connectTo(db)) {
        // Ids are inserted out of order, and two active rows share the name Sri (ids 2 and 5), so
        // a list must sort by id and a lookup must pick the lowest id. Id 3 is inactive, and the
        // doubled quote stores the name O'Neil.
        db.exec(QStringLiteral("INSERT INTO workers (id, nama, aktif) VALUES (4, 'Dewi', 1), (2, 'Sri', 1), "
                               "(3, 'Lama', 0), (5, 'Sri', 1), (6, 'O''Neil', 1)"));
        db.exec(QStringLiteral(
            "INSERT INTO groupvisits (id, kelompok_kunjungan) VALUES (2, 'Baru'), (1, 'Lama'), "
            "(3, 'Baru')"));
        db.exec(QStringLiteral("INSERT INTO poschecks (id, nama) VALUES (1, 'Dalam Gedung'), (2, 'Pustu')"));
        db.exec(QStringLiteral("INSERT INTO actions (id, tindak_lanjut) VALUES (1, 'Pulang'), (2, 'Rujuk')"));
        db.exec(QStringLiteral("INSERT INTO consignors (id, pengirim) VALUES (1, 'Sendiri'), (2, 'Bidan')"));
        // poliSakit '1' marks the clinics of a sick visit and '0' those of a healthy one. UMUM
        // exists under both kinds, with codes 001 and 005, so a code lookup must use the kind as
        // well as the name.
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
                               "('003', 'KIA', '1'), ('001', 'UMUM', '1'), ('002', 'GIGI', '1'), "
                               "('021', 'KB', '0'), ('020', 'KONSELING', '0'), ('005', 'UMUM', '0')"));
    }

    // Members are built in declaration order, and the constructor's connectTo(db) needs db built
    // first, so db must stay declared before connection.
    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> connection;
};

// ---------------------------------------------------------------------------
// The five name lists and their ids

TEST_F(LookupChoicesTest, ListsOfferTheNamesInIdOrder) {
    // Expected order by id: 2 Sri, 4 Dewi, 5 Sri, 6 O'Neil. The inactive id 3 is left out, and the
    // duplicate Sri is kept.
    EXPECT_EQ(choiceNames(*connection, ChoiceList::Petugas),
              (QStringList{QStringLiteral("Sri"), QStringLiteral("Dewi"), QStringLiteral("Sri"),
                           QStringLiteral("O'Neil")}));
    // By id: 1 Lama, 2 Baru, 3 Baru, so the duplicate Baru appears twice.
    EXPECT_EQ(choiceNames(*connection, ChoiceList::StatusPasien),
              (QStringList{QStringLiteral("Lama"), QStringLiteral("Baru"), QStringLiteral("Baru")}));
    EXPECT_EQ(choiceNames(*connection, ChoiceList::JenisPuskesmas),
              (QStringList{QStringLiteral("Dalam Gedung"), QStringLiteral("Pustu")}));
    EXPECT_EQ(choiceNames(*connection, ChoiceList::JenisTindakan),
              (QStringList{QStringLiteral("Pulang"), QStringLiteral("Rujuk")}));
    EXPECT_EQ(choiceNames(*connection, ChoiceList::Pengirim),
              (QStringList{QStringLiteral("Sendiri"), QStringLiteral("Bidan")}));
}

TEST_F(LookupChoicesTest, NameGivesTheLowestIdOrNothing) {
    struct Case {
        ChoiceList list;
        QString name;
        QString id;
    };
    // Sri gives 2, the lower of ids 2 and 5. Strings carrying single or double quotes must match
    // no row rather than any id, and the empty string and kNothingChosen both give an empty id.
    const Case cases[] = {
        {ChoiceList::Petugas, QStringLiteral("Sri"), QStringLiteral("2")},
        {ChoiceList::Petugas, QStringLiteral("Dewi"), QStringLiteral("4")},
        {ChoiceList::Petugas, QStringLiteral("Lama"), QString()}, // inactive staff only
        {ChoiceList::Petugas, QStringLiteral("O'Neil"), QStringLiteral("6")},
        {ChoiceList::Petugas, QStringLiteral("x' or '1'='1"), QString()},
        {ChoiceList::Petugas, kNothingChosen, QString()},
        {ChoiceList::StatusPasien, QStringLiteral("Baru"), QStringLiteral("2")},
        {ChoiceList::StatusPasien, QStringLiteral("Lama"), QStringLiteral("1")},
        {ChoiceList::JenisPuskesmas, QStringLiteral("Pustu"), QStringLiteral("2")},
        {ChoiceList::JenisTindakan, QStringLiteral("Rujuk"), QStringLiteral("2")},
        {ChoiceList::JenisTindakan, QStringLiteral(""), QString()},
        {ChoiceList::Pengirim, QStringLiteral("Bidan"), QStringLiteral("2")},
        {ChoiceList::Pengirim, QStringLiteral("Bidan\" or \"1\"=\"1"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choiceId(*connection, c.list, c.name), c.id) << c.name.toStdString();
}

TEST_F(LookupChoicesTest, ALookUpFailureThrows) {
    // With the table gone the query fails, and a failed query must throw DatabaseError instead of
    // returning the empty id that means no match.
    db.exec(QStringLiteral("DROP TABLE consignors"));
    EXPECT_THROW(choiceId(*connection, ChoiceList::Pengirim, QStringLiteral("Bidan")),
                 platform::DatabaseError);
}

// ---------------------------------------------------------------------------
// Visit kind and the insurer's clinic

TEST(VisitKind, FirstItemIsASickVisitSecondAHealthyOne) {
    // Item 0 maps to kind code "1" (sick) and item 1 to "0" (healthy). Any other index, including
    // -1 for no selection, gives nullopt.
    EXPECT_EQ(visitKindCode(0), QStringLiteral("1"));
    EXPECT_EQ(visitKindCode(1), QStringLiteral("0"));
    EXPECT_EQ(visitKindCode(-1), std::nullopt);
    EXPECT_EQ(visitKindCode(2), std::nullopt);
}

TEST_F(LookupChoicesTest, InsurerClinicListsOfEachKind) {
    // The default order follows kdPoli: 001 UMUM, 002 GIGI, 003 KIA for sick visits, and 005 UMUM,
    // 020 KONSELING, 021 KB for healthy ones.
    EXPECT_EQ(insurerClinicNames(*connection, QStringLiteral("1")),
              (QStringList{QStringLiteral("UMUM"), QStringLiteral("GIGI"), QStringLiteral("KIA")}));
    EXPECT_EQ(insurerClinicNames(*connection, QStringLiteral("0")),
              (QStringList{QStringLiteral("UMUM"), QStringLiteral("KONSELING"), QStringLiteral("KB")}));
    // The stored order is not fixed by the test, so the names are sorted before they are compared.
    QStringList asStored = insurerClinicNames(*connection, QStringLiteral("1"), InsurerClinicOrder::AsStored);
    asStored.sort();
    EXPECT_EQ(asStored, (QStringList{QStringLiteral("GIGI"), QStringLiteral("KIA"), QStringLiteral("UMUM")}));
}

TEST_F(LookupChoicesTest, ChoosingAVisitKindRebuildsTheClinicListAndTakesTheFirstCode) {
    InsurerClinicFields fields;
    fields.cb_polibpjs_items = QStringList{QStringLiteral("old")};

    // Item 1 sets kind "0", replaces the old list with the healthy clinics, and takes the first
    // name, UMUM, with its code.
    visitKindChosen(*connection, 1, fields);
    EXPECT_EQ(fields.edt_jeniskunjungan, QStringLiteral("0"));
    EXPECT_EQ(fields.cb_polibpjs_items,
              (QStringList{QStringLiteral("UMUM"), QStringLiteral("KONSELING"), QStringLiteral("KB")}));
    EXPECT_EQ(fields.cb_polibpjs, QStringLiteral("UMUM"));
    EXPECT_EQ(fields.edt_polibpjs, QStringLiteral("005")); // the healthy-visit UMUM, not the sick one

    // Switching to item 0 replaces the list again, so the code becomes the sick UMUM's 001.
    visitKindChosen(*connection, 0, fields);
    EXPECT_EQ(fields.edt_jeniskunjungan, QStringLiteral("1"));
    EXPECT_EQ(fields.cb_polibpjs_items,
              (QStringList{QStringLiteral("UMUM"), QStringLiteral("GIGI"), QStringLiteral("KIA")}));
    EXPECT_EQ(fields.edt_polibpjs, QStringLiteral("001"));

    // No kind chosen: only the list is emptied.
    visitKindChosen(*connection, -1, fields);
    // Only the item list is emptied, so the kind and code still hold "1" and "001" from the
    // previous choice.
    EXPECT_EQ(fields.cb_polibpjs_items, QStringList());
    EXPECT_EQ(fields.edt_jeniskunjungan, QStringLiteral("1"));
    EXPECT_EQ(fields.edt_polibpjs, QStringLiteral("001"));
}

TEST_F(LookupChoicesTest, AKindWithoutClinicsLeavesNoClinicAndNoCode) {
    // With no healthy clinics left, choosing kind 1 must leave the name and code empty instead of
    // keeping stale values.
    db.exec(QStringLiteral("DELETE FROM bpjs_polyclinics WHERE poliSakit='0'"));
    InsurerClinicFields fields;
    visitKindChosen(*connection, 1, fields);
    EXPECT_EQ(fields.cb_polibpjs_items, QStringList());
    EXPECT_EQ(fields.cb_polibpjs, QString());
    EXPECT_EQ(fields.edt_polibpjs, QString());
}

TEST_F(LookupChoicesTest, ClinicCodeByKindAndName) {
    struct Case {
        const char* kind;
        QString clinic;
        const char* code;
    };
    const Case cases[] = {
        {"1", QStringLiteral("GIGI"), "002"},
        {"0", QStringLiteral("KB"), "021"},
        {"0", QStringLiteral("GIGI"), ""},       // a clinic of the other kind
        {"1", QStringLiteral("GIGI MULUT"), ""}, // typed, not in the list
        {"1", QStringLiteral("x\" or \"1\"=\"1"), ""},
        {"1\" or \"1\"=\"1", QStringLiteral("KB"), ""},
    };
    // A fresh fields object per case means no code from an earlier case can carry over.
    for (const Case& c : cases) {
        InsurerClinicFields fields;
        fields.edt_jeniskunjungan = QString::fromLatin1(c.kind);
        fields.cb_polibpjs = c.clinic;
        insurerClinicChosen(*connection, fields);
        EXPECT_EQ(fields.edt_polibpjs, QString::fromLatin1(c.code)) << c.clinic.toStdString();
    }
}

// A ticked box means a general (Umum) patient, and the insurer's choices are disabled then.
// Unticked gives BPJS with the choices enabled.
TEST(PatientType, CaptionAndInsurerChoicesFollowTheTick) {
    EXPECT_EQ(patientTypeCaption(true), QStringLiteral("Umum"));
    EXPECT_EQ(patientTypeCaption(false), QStringLiteral("BPJS"));
    EXPECT_FALSE(insurerChoicesEnabled(true));
    EXPECT_TRUE(insurerChoicesEnabled(false));
}

// ---------------------------------------------------------------------------
// Remembered choices

TEST(RememberedChoices, WrittenInOrderAndReadBack) {
    // The temporary directory is removed when dir goes out of scope, taking the settings file with
    // it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const core::AppSettings settings(dir.filePath(QStringLiteral("koneksi.jjk")));

    const RegistrationChoices none = readRegistrationChoices(settings);
    // Before anything is written, the concatenation is empty, so every field read from the fresh
    // file is empty.
    EXPECT_EQ(none.edt_namapetugas + none.cb_namapetugas + none.cb_pengirim, QString());

    RegistrationChoices choices;
    choices.edt_namapetugas = QStringLiteral("2");
    choices.cb_namapetugas = QStringLiteral("Sri");
    choices.edt_statuspasien = QStringLiteral("1");
    choices.cb_statuspasien = QStringLiteral("Lama");
    choices.edt_jenispuskesmas = QStringLiteral("1");
    choices.cb_jenispuskesmas = QStringLiteral("Dalam Gedung");
    choices.edt_jenistindakan = QStringLiteral("2");
    choices.cb_jenistindakan = QStringLiteral("Rujuk");
    // An empty id together with kNothingChosen checks that a list with no choice also survives the
    // round trip.
    choices.edt_pengirim = QStringLiteral("");
    choices.cb_pengirim = kNothingChosen;
    writeRegistrationChoices(settings, choices);

    QFile file(settings.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList keys;
    // The raw file is split on LF or CRLF, and a key is taken from each line holding '=', so
    // section headers are skipped.
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (line.contains(u'='))
            keys << line.section(u'=', 0, 0);
    }
    // Each list writes its id key and then its name key, and the lists follow the same order as
    // the fields.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("petugasid"), QStringLiteral("petugas"),
                                 QStringLiteral("groupvisitsid"), QStringLiteral("groupvisits"),
                                 QStringLiteral("poschecksid"), QStringLiteral("poschecks"),
                                 QStringLiteral("actionsid"), QStringLiteral("actions"),
                                 QStringLiteral("consignorsid"), QStringLiteral("consignors")}));
    // The name is read back with its section and key, showing where petugas is stored.
    EXPECT_EQ(settings.read(QStringLiteral("Regristasi"), QStringLiteral("petugas")), QStringLiteral("Sri"));

    const RegistrationChoices back = readRegistrationChoices(settings);
    const QStringList expected{choices.edt_namapetugas,    choices.cb_namapetugas,
                               choices.edt_statuspasien,   choices.cb_statuspasien,
                               choices.edt_jenispuskesmas, choices.cb_jenispuskesmas,
                               choices.edt_jenistindakan,  choices.cb_jenistindakan,
                               choices.edt_pengirim,       choices.cb_pengirim};
    // All ten fields are compared as one list, so a failure shows which position differs.
    const QStringList actual{back.edt_namapetugas,   back.cb_namapetugas,     back.edt_statuspasien,
                             back.cb_statuspasien,   back.edt_jenispuskesmas, back.cb_jenispuskesmas,
                             back.edt_jenistindakan, back.cb_jenistindakan,   back.edt_pengirim,
                             back.cb_pengirim};
    EXPECT_EQ(actual, expected);
}

} // namespace
