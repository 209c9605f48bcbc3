/*
 * Checks how the registration forms behave across deliverables: the queue letter a save writes to
 * finger_unit, how a mobile booking is marked, which visit rows each form writes, and how
 * committed inserts are copied to a remote database through a web-service gateway.
 * CloudRegistration seeds four clinics, the insurer's clinic codes, lookups, two patients and one
 * booking. Its open builds the app for a deliverable with a fixed clock and the remembered desk
 * choices, and fillPatient and save then drive a form modally through scripted dialogs.
 * MirroredRegistration adds a TestGateway whose database holds the remote copy, and reads back the
 * statements the gateway received and the messages the desk saw. The failure cases script gateway
 * faults and expect the local registration to complete, with one warning that names what the cloud
 * may lack.
 */
#include "core/App.h"
#include "core/AppSettings.h"
#include "core/Unit2.h"
#include "forms/U_daftarpasien.h"
#include "registration/MirroredInserts.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputSimpus.h"
#include "registration_fixture.h"
#include "support/AppFixture.h"
#include "support/TestGateway.h"
#include "webservice/WsProtocol.h"
#include "webservice/uWSQuery.h"

#include <QFile>
#include <QTcpServer>

using core::Deliverable;
using registration::RegistrationForm;

namespace {

// The visit day used by the booking row and by every filled form. open sets the clock to this day
// at 09:30, so the booking's tgl_kunjungan matches the form's visit date.
const QString kDay = QStringLiteral("2024-09-20");
// Starts with a CRLF, so the tests match it as the end of a report, followed by the
// comma-separated tables that were not sent. Where it is needed as a line of its own, mid(2) drops
// the CRLF.
const QString kUnsent = QStringLiteral("\r\nData yang bergantung pada kunjungan ini tidak dikirim: ");
// Comes before the tables that were sent but whose remote write was not confirmed, for example
// "visits" or "histories, expenses".
const QString kNotConfirmed = QStringLiteral("Gagal atau belum pasti tersalin ke server cloud: ");

// Clinics listed in this order: POLI UMUM (id 1, sick), POLI KIA (id 2,
// healthy), LAB (id 3, sick), POLI GIGI (id 16, sick); two patients; one
// booking of the mobile channel (status "2").
class CloudRegistration : public testing_support::AppFixture {
protected:
    // Runs before each test on a fresh fixture database. Every test of both fixtures starts from
    // these rows.
    void SetUp() override {
        // The unit ids are what the rank tests depend on. POLI KIA is id 2, LAB is 3, and POLI
        // GIGI is 16, which no sick rank accepts.
        db.exec(
            QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(2,'POLI KIA',1),"
                           "(3,'LAB',1),(16,'POLI GIGI',1)"));
        // The insurer's clinic catalogue. poliSakit '1' marks a sick-visit clinic and '0' marks a
        // healthy one.
        db.exec(QStringLiteral("INSERT INTO bpjs_polyclinics (kdPoli, nmPoli, poliSakit) VALUES "
                               "('001','UMUM','1'),('003','KIA','0'),('009','LABORATORIUM','1')"));
        // The desk's clinic list in the order A to D. kdPoli_puskesmas links each entry to
        // units.id. POLI GIGI shares insurer code '001' with POLI UMUM, so the insurer code alone
        // does not single out one clinic.
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (id, nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian, kdpoli_bpjs, aktif) VALUES (1,'POLI UMUM','A','1',1,1,'001',1),"
            "(2,'POLI KIA','B','0',2,2,'003',1),(3,'LAB','C','1',3,3,'009',1),"
            "(4,'POLI GIGI','D','1',16,16,'001',1)"));
        registration_tests::insertChoiceLookups(db);
        registration_tests::insertVisitLookups(db);
        // The SQL literal 'O''Neil' stores O'Neil. Later tests follow that quote all the way to
        // the remote copy. P002 is the insured patient, with type 2 and card 0001234.
        db.exec(QStringLiteral(
            "INSERT INTO patients (id, nama, alamat, tgl_lahir, nama_kk, sex_id, typepatient_id, "
            "no_kartu) VALUES ('P001','O''Neil','Jl. Melati','1990-05-10','Slamet',1,1,'0'),"
            "('P002','Ani','Jl. Mawar','1992-01-02','Joko',2,2,'0001234')"));
        // The mobile booking. Its lower-case clinic 'poli umum', its name 'Ani' and its queue
        // number '7' match what fillPatient sets for an insured patient. InboxMarksAnyBooking
        // expects no_apm and flag to be filled in on this row.
        db.exec(
            QStringLiteral("INSERT INTO finger_online (nama, tgl_kunjungan, poli, status, antrian) VALUES "
                           "('Ani','%1','poli umum','2','7')")
                .arg(kDay));
    }

    // makeApp builds a fresh app for the deliverable. The clock is replaced after the build, so
    // every timestamp of the save falls on kDay at 09:30. The desk choices are written before the
    // form is shown, so the form can restore them. Both returned forms are RegistrationForm
    // objects owned by the app.
    RegistrationForm& open(Deliverable deliverable, bool inbox) {
        makeApp(deliverable);
        app->clock().now = [] { return QDateTime(QDate(2024, 9, 20), QTime(9, 30)); };
        registration_tests::rememberDeskChoices(app->settings());
        if (inbox)
            return *app->frm_RegInbox;
        return *app->frm_RegInputSimpus;
    }

    // A general patient is filled as O'Neil, which matches P001's stored name and carries a quote
    // through the save. An insured patient keeps the fixture's default name, Ani, which matches
    // the booking.
    void fillPatient(RegistrationForm& form, const QString& clinic, bool insured) {
        registration_tests::fillPatient(*app, form, clinic, QDate::fromString(kDay, Qt::ISODate), insured,
                                        insured ? QString() : QStringLiteral("O'Neil"));
    }

    // The desk step runs inside the modal loop, before "Simpan" is pressed.
    void save(RegistrationForm& form, std::function<void()> desk = {}) {
        registration_tests::saveModally(dialogs, form, std::move(desk));
    }

    // Returns COUNT(*) as text, so the expectations compare it with strings such as "0".
    QString count(testing_support::TestDatabase& d, const char* table) {
        return d.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table));
    }
    QString count(const char* table) { return count(db, table); }
    // Reads one queue code other than the registration desk's own row. Tests delete finger_unit
    // before a save, so the code read belongs to that save.
    QString clinicCode() {
        return db.scalar(
            QStringLiteral("SELECT kode FROM finger_unit WHERE unitid <> 'Pendaftaran' LIMIT 1"));
    }
};

// ---------------------------------------------------------------------------
// The letter rank

TEST_F(CloudRegistration, CloudRankComesFromTheClinicId) {
    struct Case {
        const char* clinicId;
        const char* clinic;
        const char* code; // "": no number, so no rows
    };
    // With POLI UMUM, ids 01, 03 and 12 give A, C and L; for example, 12 gives L, the twelfth
    // letter. For POLI KIA, id 02 gives Q001 but 11 gives no number. Ids 16 and 0 give no number.
    const Case cases[] = {
        {"01", "POLI UMUM", "A001"}, {"03", "POLI UMUM", "C001"}, {"12", "POLI UMUM", "L001"},
        {"16", "POLI UMUM", ""},     {"02", "POLI KIA", "Q001"},  {"11", "POLI KIA", ""},
        {"0", "POLI UMUM", ""},
    };
    // One form is reused for every case. finger_unit is emptied each time, so clinicCode sees only
    // that case's row.
    RegistrationForm& form = open(Deliverable::TandroCloud, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clinicId);
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        fillPatient(form, QString::fromUtf8(c.clinic), false);
        // The clinic name and id are typed straight into the form, so the rank comes from
        // edt_kodepoliinbox and not from a list pick.
        form.cb_namapoliinbox->setEditText(QString::fromUtf8(c.clinic));
        form.edt_kodepoliinbox->setText(QString::fromUtf8(c.clinicId));
        const QString code = QString::fromUtf8(c.code);
        // A case with no code must make button1Click throw RegistrationRefused and write no queue
        // row.
        if (code.isEmpty()) {
            EXPECT_THROW(form.button1Click(), registration::RegistrationRefused);
            EXPECT_EQ(count("finger_unit"), QStringLiteral("0"));
        } else {
            form.button1Click();
            EXPECT_EQ(clinicCode(), code);
        }
    }
}

TEST_F(CloudRegistration, CloudInboxNumbersByTheLookedUpClinicId) {
    // The cloud inbox looks the clinic id up by name. "poli kia" finds unit id 2, which gives Q001
    // on a healthy visit, and "poli gigi" finds id 16, which gives no number.
    RegistrationForm& form = open(Deliverable::TandroCloud, true);
    fillPatient(form, QStringLiteral("poli kia"), false);
    save(form, [&form] {
        // The select handler is called after the index is set, as the desk's own choice of a visit
        // kind would call it.
        form.cb_jeniskunjungan->setCurrentIndex(1); // a healthy visit
        form.cb_jeniskunjunganSelect();
    });
    EXPECT_EQ(clinicCode(), QStringLiteral("Q001")); // POLI KIA has id 2
    fillPatient(form, QStringLiteral("poli gigi"), false);
    db.exec(QStringLiteral("DELETE FROM finger_unit"));
    // This save has no desk step, so the visit kind and the clinic stay as fillPatient left them.
    save(form);
    EXPECT_EQ(count("finger_unit"), QStringLiteral("0")); // id 16 lies beyond the sick ranks
}

TEST_F(CloudRegistration, PlainRankIsTheDesksClinicListEntry) {
    // The plain deliverable ranks by position in the desk's list. Index 2 is the third entry, LAB,
    // which gives rank 3 and so C001.
    RegistrationForm& form = open(Deliverable::Tandro, true);
    // The desk picks the third clinic of the list, LAB, a sick-visit clinic.
    fillPatient(form, QStringLiteral("poli umum"), false);
    save(form, [&form] {
        form.cb_namapoliinbox->setCurrentIndex(2);
        // Emitting activated stands in for the user's pick. setCurrentIndex alone does not emit
        // that signal.
        emit form.cb_namapoliinbox->activated(2);
    });
    EXPECT_EQ(form.cb_namapoliinbox->currentText(), QStringLiteral("LAB"));
    EXPECT_EQ(clinicCode(), QStringLiteral("C001"));

    // The clinic the opening filled in selects no entry: rank "0", no number.
    db.exec(QStringLiteral("DELETE FROM finger_unit"));
    // This second save has no pick. Its rank is "0", it writes no queue row, and its dialogs name
    // the POLI UMUM queue number.
    fillPatient(form, QStringLiteral("poli umum"), false);
    // Cleared so that texts() holds only this save's messages.
    dialogs.clear();
    save(form);
    EXPECT_EQ(form.numbers.lbl_nomerurut, QStringLiteral("0"));
    EXPECT_EQ(count("finger_unit"), QStringLiteral("0"));
    EXPECT_TRUE(dialogs.texts().join(u'\n').contains(QStringLiteral("Nomor antrian poli POLI UMUM")));
}

// ---------------------------------------------------------------------------
// The registration inbox

TEST_F(CloudRegistration, InboxMarksAnyBookingAndLogsNoDaftarRow) {
    // Each deliverable starts with the booking unmarked and finger_laporan empty, so both passes
    // expect the same A001 and "sudah".
    for (Deliverable d : {Deliverable::TandroCloud, Deliverable::Tandro}) {
        SCOPED_TRACE(core::traitsOf(d).executableName.toStdString());
        db.exec(QStringLiteral("UPDATE finger_online SET no_apm='', flag=''"));
        db.exec(QStringLiteral("DELETE FROM finger_laporan"));
        RegistrationForm& form = open(d, true);
        // The insured patient's name, Ani, and clinic match the booking row.
        fillPatient(form, QStringLiteral("poli umum"), true);
        save(form, [&form] {
            form.cb_namapoliinbox->setCurrentIndex(0);
            emit form.cb_namapoliinbox->activated(0);
        });
        // Both deliverables write the queue number and "sudah" into the booking. They add one
        // finger_online_pasien row and no finger_laporan row.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(no_apm,'|',flag) FROM finger_online")),
                  QStringLiteral("A001|sudah"));
        EXPECT_EQ(count("finger_laporan"), QStringLiteral("0"));
        EXPECT_EQ(count("finger_online_pasien"), QStringLiteral("1"));
        // Emptied so the next deliverable's pass gets A001 again and a count of 1.
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
        db.exec(QStringLiteral("DELETE FROM finger_online_pasien"));
    }
}

// Only the plain deliverable's inbox writes the insert of the history row to histories.txt in the
// work folder. The other three cases still write the database row.
TEST_F(CloudRegistration, OnlyThePlainInboxSavesTheHistoryStatement) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        bool inbox;
        bool saves;
    };
    const Case cases[] = {
        {"plain inbox", Deliverable::Tandro, true, true},
        {"plain information-system form", Deliverable::Tandro, false, false},
        {"cloud inbox", Deliverable::TandroCloud, true, false},
        {"base inbox", Deliverable::TandroReg_u3_2024, true, false},
    };
    const QString file = workPath(QStringLiteral("histories.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so exists() tells only of this case's save.
        QFile::remove(file);
        RegistrationForm& form = open(c.deliverable, c.inbox);
        fillPatient(form, QStringLiteral("poli umum"), false);
        save(form, [&form] {
            form.cb_namapoliinbox->setCurrentIndex(0);
            emit form.cb_namapoliinbox->activated(0);
        });
        EXPECT_EQ(count("histories"), QStringLiteral("1"));
        ASSERT_EQ(QFile::exists(file), c.saves);
        if (c.saves) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString saved = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(saved.startsWith(QStringLiteral("insert into histories("))) << saved.toStdString();
            // The saved statement holds the same arrival time the local row got.
            EXPECT_TRUE(saved.contains(db.scalar(QStringLiteral("SELECT waktu_datang FROM histories"))));
        }
        db.exec(QStringLiteral("DELETE FROM histories"));
        db.exec(QStringLiteral("DELETE FROM finger_unit"));
    }
}

// ---------------------------------------------------------------------------
// The information-system form

TEST_F(CloudRegistration, InformationSystemFormRegistersTheVisitOnly) {
    struct Case {
        const char* name;
        bool insured;
        // The order of these counts is the order of the table list the loop below reads.
        QStringList rows; // visits, histories, expenses, bpjs_registrations, visitlabs
    };
    // bpjs_registrations gets a row only for the insured patient. visitlabs gets one in both cases
    // because the clinic is LAB.
    const Case cases[] = {
        {"general", false, {"1", "1", "1", "0", "1"}},
        {"insured", true, {"1", "1", "1", "1", "1"}},
    };
    for (Deliverable d : {Deliverable::TandroCloud, Deliverable::Tandro}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(core::traitsOf(d).executableName.toStdString() + " " + c.name);
            for (const char* t : {"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"})
                db.exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(t));
            RegistrationForm& form = open(d, false);
            // Both the cloud and the plain deliverable caption this form "Register Inbox". The
            // base deliverable keeps its own caption, as the next test checks.
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Register Inbox"));
            fillPatient(form, QStringLiteral("lab"), c.insured);
            // Cleared so the check that no "2" was shown looks only at this save's dialogs.
            dialogs.clear();
            save(form);
            QStringList rows;
            for (const char* t : {"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"})
                rows << count(t);
            EXPECT_EQ(rows, c.rows);
            // This form writes no queue row in these deliverables. The base deliverable writes
            // four of them after one save.
            EXPECT_EQ(count("finger_unit"), QStringLiteral("0"));
            // The history row's bayar is "1" even for the insured patient.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT bayar FROM histories")), QStringLiteral("1"));
            // Cloud: no gateway was connected, which the save's report names; never a "2".
            EXPECT_FALSE(dialogs.texts().contains(QStringLiteral("2")));
            EXPECT_EQ(form.modalResult(), platform::mrOk);
        }
    }
}

TEST_F(CloudRegistration, BaseInformationSystemFormKeepsItsCaptionAndQueueRows) {
    RegistrationForm& form = open(Deliverable::TandroReg_u3_2024, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Register Inbox Simpus"));
    fillPatient(form, QStringLiteral("poli umum"), false);
    save(form);
    EXPECT_EQ(count("finger_unit"), QStringLiteral("4"));
}

// ---------------------------------------------------------------------------
// The copy on the remote database

class MirroredRegistration : public CloudRegistration {
protected:
    // The remote database gets the same visit lookups, so its staff, tariff and health-centre
    // reads find rows. The local visit 500 makes the next local visit id 501, which the sent
    // statements must never name.
    void SetUp() override {
        CloudRegistration::SetUp();
        registration_tests::insertVisitLookups(gateway.database());
        // Local and remote visit ids differ, as they do between two real databases.
        db.exec(
            QStringLiteral("INSERT INTO visits (id, patient_id, tanggal) VALUES (500,'P009','2024-09-19')"));
    }
    // Points WSConnection1 at the gateway's URL and at the remote server's address and account,
    // then connects. A failed connect is recorded by EXPECT, and the form is still returned.
    RegistrationForm& openConnected(bool inbox) {
        RegistrationForm& form = open(Deliverable::TandroCloud, inbox);
        webservice::TWSConnection& ws = *app->Form2->WSConnection1;
        const testing_support::ServerAddress& remote = gateway.database().server();
        ws.WSURL = gateway.url();
        ws.Host = remote.host;
        ws.Port = remote.port;
        ws.User = remote.user;
        ws.Password = remote.password;
        ws.Database = gateway.database().name();
        EXPECT_TRUE(ws.Connect());
        return form;
    }
    // The statements the gateway received after the connect.
    QStringList sentStatements() const {
        // Requests whose JSON carries no sqltext are skipped, so only the SQL the gateway was
        // asked to run is listed.
        QStringList out;
        for (const auto& r : gateway.requests()) {
            const auto object = webservice::ParseReply(r.json);
            const QString sql = webservice::JsonValueAt(object, QStringLiteral("sqltext"));
            if (!sql.isEmpty())
                out << sql;
        }
        return out;
    }
    // Collects error messages shown with only an Ok button and not as plain text. The failure
    // tests expect none; the desk is to get a warning instead.
    QStringList errorBoxes() const {
        QStringList out;
        for (const auto& m : dialogs.messages)
            if (m.kind == platform::MsgKind::Error && m.buttons == platform::Ok && !m.plain)
                out << m.text;
        return out;
    }
    // Every message that tells of a copy the gateway did not take.
    QStringList unsentReports() const {
        QStringList out;
        for (const auto& m : dialogs.messages)
            if (m.text.contains(QStringLiteral("Data gagal ditambahkan")) ||
                m.text.contains(QStringLiteral("tidak dikirim")))
                out << m.text;
        return out;
    }
    // The one message of a save whose copy did not get through: it says the
    // registration is saved, with the gateway's failure.
    QString toldSaved() const {
        // Requires exactly one report, saying the registration is saved and must not be saved
        // again, and shown as a Warning. value(0) returns an empty text when there is no report.
        const QStringList reports = unsentReports();
        EXPECT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
        const QString report = reports.value(0);
        EXPECT_TRUE(report.contains(QStringLiteral("sudah tersimpan, jangan disimpan ulang")))
            << report.toStdString();
        for (const auto& m : dialogs.messages) {
            if (m.text == report) {
                EXPECT_EQ(m.kind, platform::MsgKind::Warning);
            }
        }
        return report;
    }
    // The settings form's connect with [dbsimpus] naming the gateway and its time-out.
    RegistrationForm& openThroughSettings(bool inbox, int seconds) {
        // Writes the gateway's address and wstimeout to the settings file before the app is built.
        // Button1Click then connects as the settings form does, and the time-out is read from that
        // file.
        core::AppSettings settings(settingsPath());
        gateway.pointSettingsAt(settings);
        settings.write(QStringLiteral("dbsimpus"), QStringLiteral("wstimeout"), QString::number(seconds));
        RegistrationForm& form = open(Deliverable::TandroCloud, inbox);
        app->Form2->Button1Click();
        return form;
    }
    void clearVisitRows() {
        // Empties the visit tables of both databases, so each case counts from zero on both sides.
        for (testing_support::TestDatabase* d : {&db, &gateway.database()})
            for (const char* t : {"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"})
                d->exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(t));
    }

    // The gateway and its database live as long as the fixture. The tests take the remote database
    // through gateway.database().
    testing_support::TestGateway gateway{webservice::DefaultToken};
};

TEST_F(MirroredRegistration, RemoteRowsAttachToTheRemoteVisit) {
    RegistrationForm& form = openConnected(false);
    fillPatient(form, QStringLiteral("lab"), false);
    save(form);
    EXPECT_TRUE(unsentReports().isEmpty()) << unsentReports().join(u'\n').toStdString();

    testing_support::TestDatabase& remote = gateway.database();
    // The remote visit id, which differs from the local one because of the seeded visit 500.
    const QString remoteVisit =
        remote.scalar(QStringLiteral("SELECT id FROM visits WHERE patient_id='P001'"));
    EXPECT_EQ(remote.scalar(QStringLiteral("SELECT nama FROM visits")), QStringLiteral("O'Neil"));
    // The remote history names the remote visit, with urut 1, the remembered staff member and
    // bayar 1.
    EXPECT_EQ(remote.scalar(QStringLiteral("SELECT CONCAT_WS('|',visit_id,urut,petugas_medis,bayar) FROM "
                                           "histories")),
              remoteVisit + QStringLiteral("|1|Sri Wahyuni|1"));
    // 3500 is tariff 4's js + jp + jb, that is 1000 + 2000 + 500. Tariff 4 is the health centre's
    // administrasi_pasien.
    EXPECT_EQ(remote.scalar(QStringLiteral("SELECT CONCAT_WS('|',visit_id,jumlah) FROM expenses")),
              remoteVisit + QStringLiteral("|3500"));
    EXPECT_EQ(remote.scalar(QStringLiteral("SELECT CONCAT_WS('|',visit_id,patient_id) FROM visitlabs")),
              remoteVisit + QStringLiteral("|P001"));
    // The arrival time travels as the local server's clock.
    EXPECT_EQ(remote.scalar(QStringLiteral("SELECT waktu_datang FROM histories")),
              db.scalar(QStringLiteral("SELECT waktu_datang FROM histories")));

    // The visit insert is sent as it ran locally, its line end a space and its
    // embedded quote doubled.
    const QStringList sent = sentStatements();
    // A general patient at LAB sends four inserts: the visit, then histories, expenses and
    // visitlabs.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("insert into visits(")));
    // The statement's line end reaches the gateway as a space, just before the end.
    EXPECT_TRUE(sent[0].endsWith(QStringLiteral("); ")));
    EXPECT_TRUE(sent[0].contains(QStringLiteral("'O''Neil'"))) << sent[0].toStdString();
    // No later statement refers to the local visit id 501. They rely on the remote visit instead.
    for (int i = 1; i < sent.size(); ++i)
        EXPECT_FALSE(sent[i].contains(QStringLiteral("visits.id=\"501\""))) << sent[i].toStdString();
}

// The remote server's SQL mode is unknown: quotes in the values reach the
// remote rows as typed in every mode, and a backslash never breaks a statement.
TEST_F(MirroredRegistration, QuotesArriveAsTypedWhateverTheRemoteSqlMode) {
    const QString name = QStringLiteral("Sri O'Neil");
    // In C++ this is one backslash. The update below stores it by writing two backslashes in the
    // SQL literal.
    const QString address = QStringLiteral("Gg. \"Mawar\" 2\\B");
    db.exec(QStringLiteral("UPDATE patients SET alamat='Gg. \"Mawar\" 2\\\\B' WHERE id='P001'"));
    ASSERT_EQ(db.scalar(QStringLiteral("SELECT alamat FROM patients WHERE id='P001'")), address);
    struct Case {
        const char* mode;
        QString remoteAddress;
    };
    // In the default mode the address arrives as typed. With NO_BACKSLASH_ESCAPES the escaped
    // backslash is taken literally, so the remote row holds two.
    const Case cases[] = {
        {"", address},
        // Without backslash escapes the escaped backslash is kept doubled.
        {"NO_BACKSLASH_ESCAPES", QStringLiteral("Gg. \"Mawar\" 2\\\\B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gateway.database().exec(QStringLiteral("DELETE FROM visits"));
        // Sets the gateway session's SQL mode for this case before the form connects.
        gateway.addSessionSqlMode(QString::fromUtf8(c.mode));
        RegistrationForm& form = openConnected(false);
        registration_tests::fillPatient(*app, form, QStringLiteral("poli umum"),
                                        QDate::fromString(kDay, Qt::ISODate), false, name);
        dialogs.clear();
        save(form);
        EXPECT_TRUE(unsentReports().isEmpty()) << unsentReports().join(u'\n').toStdString();
        // rows() joins each row's columns with '|'. There is exactly one remote visit, with the
        // quoted name and the mode's address.
        EXPECT_EQ(gateway.database().rows(QStringLiteral("SELECT nama, alamat FROM visits")),
                  QStringList{name + u'|' + c.remoteAddress});
        // The remote history count equals the local one, so the quotes did not cost the dependent
        // rows.
        EXPECT_EQ(count(gateway.database(), "histories"), count("histories"));
    }
}

// Literals built for the local connection, as they travel to the gateway.
TEST(RemoteQuoting, DoublesEmbeddedQuotesAndKeepsBackslashesEscaped) {
    struct Case {
        const char* local;
        const char* remote;
    };
    const Case cases[] = {
        {R"(values ('O\'Neil',"x"))", R"(values ('O''Neil',"x"))"},
        {R"(values ("say \"hi\"",'it\"s'))", R"(values ("say ""hi""",'it"s'))"},
        {R"(values ('C:\\','\\\''))", R"(values ('C:\\','\\'''))"},
        {R"(values ('','a\nb',"it\'s"))", R"(values ('','a\nb',"it's"))"},
        {R"(where a.x like "%2024%" and b='')", R"(where a.x like "%2024%" and b='')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(registration::remoteQuoting(QString::fromUtf8(c.local)), QString::fromUtf8(c.remote));
    }
}

TEST_F(MirroredRegistration, InsuredInboxRegistrationSendsFiveInsertsInOrder) {
    // An insured patient at LAB, picked from the list, writes every one of the five tables.
    RegistrationForm& form = openConnected(true);
    fillPatient(form, QStringLiteral("lab"), true);
    save(form, [&form] {
        form.cb_namapoliinbox->setCurrentIndex(2);
        emit form.cb_namapoliinbox->activated(2);
    });
    EXPECT_TRUE(unsentReports().isEmpty()) << unsentReports().join(u'\n').toStdString();
    QStringList tables;
    for (const QString& s : sentStatements())
        tables << s.section(u' ', 2, 2).section(u'(', 0, 0);
    EXPECT_EQ(tables, (QStringList{"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"}));
    testing_support::TestDatabase& remote = gateway.database();
    const QString insurance =
        QStringLiteral("SELECT CONCAT_WS('|',nokartu,kdpoli,tgldaftar) FROM bpjs_registrations");
    // The remote insurance row has the same card, insurer clinic code and date as the local one.
    EXPECT_EQ(remote.scalar(insurance), db.scalar(insurance));
    EXPECT_TRUE(remote.scalar(insurance).startsWith(QStringLiteral("0001234|")));
    // Queue rows never travel.
    EXPECT_EQ(count(remote, "finger_unit"), QStringLiteral("0"));
}

TEST_F(MirroredRegistration, FailedSendsAreReportedAndTheLocalRegistrationCompletes) {
    struct Case {
        const char* name;
        bool connect;
        bool unreachable; // the gateway moved away after the connect
        bool insured;
        bool laboratory;
        QString secondLine;
        QString unsent; // the rows the one box names as not sent
    };
    // The dependent tables of an insured patient outside LAB. Each case's expected list of unsent
    // rows starts from this.
    const QString insured = QStringLiteral("histories, expenses, bpjs_registrations");
    const Case cases[] = {
        {"never connected, insured", false, false, true, false, QStringLiteral("Connection isn't connected"),
         insured},
        {"never connected, laboratory", false, false, true, true,
         QStringLiteral("Connection isn't connected"), insured + QStringLiteral(", visitlabs")},
        {"unreachable, insured", true, true, true, false, QStringLiteral("Access to Webservice Failed"),
         insured},
        {"unreachable, general laboratory", true, true, false, true,
         QStringLiteral("Access to Webservice Failed"), QStringLiteral("histories, expenses, visitlabs")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"visits", "histories", "expenses", "bpjs_registrations", "visitlabs"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromUtf8(t));
        // The never-connected cases use open, so WSConnection1 is not connected when the save
        // runs.
        RegistrationForm& form = c.connect ? openConnected(false) : open(Deliverable::TandroCloud, false);
        if (c.unreachable) {
            // The probe only yields a free local port. It closes when this block ends, so the URL
            // then names a port nothing listens on.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            app->Form2->WSConnection1->WSURL =
                QStringLiteral("http://127.0.0.1:%1/gateway.php").arg(probe.serverPort());
        }
        fillPatient(form, c.laboratory ? QStringLiteral("lab") : QStringLiteral("poli umum"), c.insured);
        dialogs.clear();
        save(form);
        // Expects one warning that says the registration is saved. It must name the gateway's
        // error, visits as unconfirmed, and the tables that were not sent.
        const QString report = toldSaved();
        EXPECT_TRUE(report.contains(QStringLiteral("Data gagal ditambahkan\r\n") + c.secondLine))
            << report.toStdString();
        EXPECT_TRUE(report.contains(kNotConfirmed + QStringLiteral("visits")));
        EXPECT_TRUE(report.endsWith(kUnsent + c.unsent)) << report.toStdString();
        EXPECT_TRUE(errorBoxes().isEmpty());
        // The local visit and history are written whatever the gateway did. The insurance row
        // exists only for the insured cases.
        EXPECT_EQ(count("visits"), QStringLiteral("1"));
        EXPECT_EQ(count("histories"), QStringLiteral("1"));
        EXPECT_EQ(count("bpjs_registrations"), c.insured ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// A visit the remote database refused leaves nothing for the later rows to
// hang on there: they are not sent, so they never attach to another visit.
TEST_F(MirroredRegistration, RefusedRemoteVisitSendsNoRowsThatWouldHangOnIt) {
    // The remote database already holds an earlier visit of P001 on kDay. None of the save's later
    // rows may attach to it.
    gateway.database().exec(
        QStringLiteral("INSERT INTO visits (patient_id, tanggal, nama) VALUES ('P001','%1','earlier visit')")
            .arg(kDay));
    RegistrationForm& form = openConnected(false);
    fillPatient(form, QStringLiteral("poli umum"), false);
    // The gateway's next answer, the one to the visit insert, is this error.
    gateway.replyWithJson(R"({"status":"error","message":"Table 'visits' is read only"})");
    dialogs.clear();
    save(form);
    const QString report = toldSaved();
    EXPECT_TRUE(report.endsWith(QStringLiteral("Data gagal ditambahkan\r\nTable 'visits' is read only\r\n") +
                                kNotConfirmed + QStringLiteral("visits") + kUnsent +
                                QStringLiteral("histories, expenses")))
        << report.toStdString();
    // Only the visit insert reached the gateway, so nothing could hang on the earlier remote
    // visit.
    EXPECT_EQ(sentStatements().size(), 1);
    EXPECT_EQ(count(gateway.database(), "histories"), QStringLiteral("0"));
    EXPECT_EQ(count(gateway.database(), "expenses"), QStringLiteral("0"));
    EXPECT_EQ(count("histories"), QStringLiteral("1"));
}

// The gateway wrote and then failed to answer as it should: the registration
// is saved locally and the desk reads so, with the rows the cloud may lack,
// in one message; a second "Simpan" would register the patient twice.
TEST_F(MirroredRegistration, AGatewayThatFailsAfterWritingIsToldAsALocallySavedRegistration) {
    using testing_support::GatewayFault;
    // The texts the desk reads for each fault. Only the parts after "Data gagal ditambahkan"
    // differ.
    const QString transport = QStringLiteral("Access to Webservice Failed\r\n");
    const QString timedOut = transport + QStringLiteral("Operation timed out");
    const QString status500 = transport + QStringLiteral("HTTP/1.0 500 Internal Server Error");
    const QString broken = QStringLiteral("invalid webservice\r\nResponse: ");
    // mid(2) drops kUnsent's CRLF, because tail below puts one before notSent.
    const QString dependent = kUnsent.mid(2) + QStringLiteral("histories, expenses");
    // The 2 seconds match the wstimeout that openThroughSettings writes for these cases.
    const QString late = QStringLiteral("Tidak dikirim, batas waktu server cloud 2 detik habis: expenses");
    struct Case {
        const char* name;
        GatewayFault fault;
        int passing;          // queries answered as usual before the fault
        QString error;        // under "Data gagal ditambahkan"
        QString failed;       // sent and not confirmed
        QString notSent;      // the line naming rows never sent, if any
        int remoteStatements; // statements the gateway ran
    };
    // A failed visit stops everything after it, so the gateway ran 1 statement. A late or silent
    // history answer uses up the time-out, so 2 ran and expenses is named as not sent. A history
    // answered with status 500 or a broken reply still lets expenses run, so 3 ran and both tables
    // are unconfirmed.
    const Case cases[] = {
        {"visit answered late", GatewayFault::LateAnswer, 0, timedOut, "visits", dependent, 1},
        {"visit status 500", GatewayFault::ServerError, 0, status500, "visits", dependent, 1},
        {"visit broken reply", GatewayFault::BrokenJson, 0, broken, "visits", dependent, 1},
        {"visit never answered", GatewayFault::Silent, 0, timedOut, "visits", dependent, 1},
        {"history answered late", GatewayFault::LateAnswer, 1, timedOut, "histories", late, 2},
        {"history status 500", GatewayFault::ServerError, 1, status500, "histories, expenses", {}, 3},
        {"history broken reply", GatewayFault::BrokenJson, 1, broken, "histories, expenses", {}, 3},
        {"history never answered", GatewayFault::Silent, 1, timedOut, "histories", late, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearVisitRows();
        // Each case builds its app with a 2-second time-out through the settings connect.
        RegistrationForm& form = openThroughSettings(false, 2);
        ASSERT_TRUE(app->Form2->WSConnection1->Connected());
        // Statements counted before the save, so the difference below is this save's alone.
        const qsizetype ranBefore = gateway.statementsRun().size();
        gateway.failQueries(c.fault, c.passing, 4000);
        fillPatient(form, QStringLiteral("poli umum"), false);
        dialogs.clear();
        save(form);
        // The fault is reset, so the next case's start-up connect is answered as usual.
        gateway.failQueries(GatewayFault::None);

        EXPECT_EQ(form.modalResult(), platform::mrOk);
        for (const char* table : {"visits", "histories", "expenses"})
            EXPECT_EQ(count(table), QStringLiteral("1")) << table;
        EXPECT_EQ(gateway.statementsRun().size() - ranBefore, c.remoteStatements);
        // The remote visit exists in every case, because the gateway ran it before failing.
        EXPECT_EQ(count(gateway.database(), "visits"), QStringLiteral("1")) << "written before the failure";

        const QString report = toldSaved();
        EXPECT_TRUE(report.contains(QStringLiteral("Data gagal ditambahkan\r\n") + c.error))
            << report.toStdString();
        const QString tail =
            kNotConfirmed + c.failed + (c.notSent.isEmpty() ? QString() : QStringLiteral("\r\n") + c.notSent);
        EXPECT_TRUE(report.endsWith(tail)) << report.toStdString();
        EXPECT_TRUE(errorBoxes().isEmpty());
    }
}

// A slow gateway holds one "Simpan" no longer than its time-out in all; the
// rows left when it has run out are not sent, and are named.
TEST_F(MirroredRegistration, ASlowGatewayHoldsOneSaveNoLongerThanItsTimeOutInAll) {
    // A 3-second time-out with answers 2 seconds late. After the first answer 2 seconds are used,
    // and a second late answer would bring it to 4, past the 3.
    RegistrationForm& form = openThroughSettings(false, 3);
    ASSERT_TRUE(app->Form2->WSConnection1->Connected());
    // Each answer alone comes within the time-out; three of them do not.
    gateway.failQueries(testing_support::GatewayFault::LateAnswer, 0, 2000);
    fillPatient(form, QStringLiteral("poli umum"), false);
    dialogs.clear();
    save(form);

    // At most two statements ran, so the expenses insert never reached the gateway.
    EXPECT_LE(gateway.statementsRun().size(), 2) << gateway.statementsRun().join(u'\n').toStdString();
    EXPECT_EQ(count(gateway.database(), "expenses"), QStringLiteral("0"));
    EXPECT_EQ(count("expenses"), QStringLiteral("1"));
    const QString report = toldSaved();
    // The report's last CRLF-separated line, which should name expenses as not sent.
    const QString lastLine = report.section(QStringLiteral("\r\n"), -1);
    EXPECT_TRUE(lastLine.contains(QStringLiteral("tidak dikirim"), Qt::CaseInsensitive) &&
                lastLine.endsWith(QStringLiteral("expenses")))
        << report.toStdString();
}

// A gateway that refused the connect at start-up is connected again by the
// next save instead of failing every save until the settings form connects.
TEST_F(MirroredRegistration, AGatewayThatFailedAtStartUpIsConnectedAgainAtTheNextSave) {
    const QByteArray refused = R"({"status":"error","message":"Can't connect to MySQL server"})";
    struct Case {
        const char* name;
        bool stillRefusing;
    };
    // Each case rebuilds the app, so the start-up connect is refused in both cases.
    for (const Case c : {Case{"gateway back", false}, Case{"gateway still refusing", true}}) {
        SCOPED_TRACE(c.name);
        clearVisitRows();
        // Scripted before openThroughSettings, so the connect that the settings form makes at
        // start-up gets the refusal.
        gateway.replyWithJson(refused); // the start-up's connect
        RegistrationForm& form = openThroughSettings(false, 2);
        ASSERT_TRUE(dialogs.texts().contains(QStringLiteral("Gagal konek ke Server Cloud")));
        ASSERT_FALSE(app->Form2->WSConnection1->Connected());
        // Only in the still-refusing case is a second refusal scripted, for the connect the save
        // makes.
        if (c.stillRefusing)
            gateway.replyWithJson(refused);
        const qsizetype requestsBefore = gateway.requests().size();
        fillPatient(form, QStringLiteral("poli umum"), false);
        dialogs.clear();
        save(form);

        const QList<testing_support::GatewayRequest> requests = gateway.requests();
        // The first request after the fill is a connect, sent before any statement.
        EXPECT_TRUE(requests.size() > requestsBefore &&
                    requests[requestsBefore].json.startsWith(R"({"connect":"true")"))
            << "the save connects first";
        EXPECT_EQ(app->Form2->WSConnection1->Connected(), !c.stillRefusing);
        EXPECT_EQ(count("visits"), QStringLiteral("1"));
        if (!c.stillRefusing) {
            EXPECT_TRUE(unsentReports().isEmpty()) << unsentReports().join(u'\n').toStdString();
            for (const char* table : {"visits", "histories", "expenses"})
                EXPECT_EQ(count(gateway.database(), table), QStringLiteral("1")) << table;
            continue;
        }
        const QString report = toldSaved();
        EXPECT_TRUE(report.contains(QStringLiteral(
            "Data gagal ditambahkan\r\nConnection isn't connected\r\nGagal konek ke Server Cloud")))
            << report.toStdString();
        // With no connection, the visit's dependent rows are named as not sent.
        EXPECT_TRUE(report.endsWith(kUnsent + QStringLiteral("histories, expenses")));
        // The refused connect was the only request, so no statement was tried without a
        // connection.
        EXPECT_EQ(requests.size(), requestsBefore + 1) << "nothing but the connect was sent";
    }
}

TEST_F(MirroredRegistration, PlainClientSendsNothing) {
    // The plain deliverable is built and never connected. The gateway must get no request at all.
    RegistrationForm& form = open(Deliverable::Tandro, false);
    fillPatient(form, QStringLiteral("lab"), true);
    dialogs.clear();
    save(form);
    EXPECT_TRUE(unsentReports().isEmpty());
    EXPECT_TRUE(gateway.requests().isEmpty());
    // The plain save still writes its lab row locally.
    EXPECT_EQ(count("visitlabs"), QStringLiteral("1"));
}

} // namespace

namespace {

// A local insert that found nothing to copy (no health centre row, so no fee)
// is still sent: the remote database may have what the local one lacks.
TEST_F(MirroredRegistration, InsertThatWroteNoLocalRowIsStillSent) {
    // Without a local health-centre row, the local fee insert copies nothing. The remote database
    // has its own health centre from SetUp.
    db.exec(QStringLiteral("DELETE FROM healthcenters"));
    RegistrationForm& form = openConnected(false);
    fillPatient(form, QStringLiteral("poli umum"), false);
    save(form);
    EXPECT_EQ(count("expenses"), QStringLiteral("0"));
    // The remote database wrote the expense the local one could not.
    EXPECT_EQ(count(gateway.database(), "expenses"), QStringLiteral("1"));
    // Three statements were sent: the visit, histories and expenses, the last even though it wrote
    // no local row.
    EXPECT_EQ(sentStatements().size(), 3);
}

} // namespace

namespace {

// The gateway hears of a registration only after it was committed locally: a
// local step that fails sends nothing and leaves nothing.
TEST_F(MirroredRegistration, RegistrationThatFailsLocallySendsNothing) {
    // The trigger refuses every insert into expenses, so the save fails after its visit and
    // history inserts.
    registration_tests::refuseStep(db, QStringLiteral("INSERT"), QStringLiteral("expenses"),
                                   QStringLiteral("1"));
    RegistrationForm& form = openConnected(false);
    fillPatient(form, QStringLiteral("poli umum"), true);
    save(form);
    EXPECT_TRUE(sentStatements().isEmpty()) << sentStatements().join(u'\n').toStdString();
    // The failed save left no history and no visit besides the seeded P009 one, so its earlier
    // inserts did not stay.
    EXPECT_EQ(count("histories"), QStringLiteral("0"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM visits WHERE patient_id<>'P009'")),
              QStringLiteral("0"));
    // The remote database has no visit, because nothing was sent before the local failure.
    EXPECT_EQ(count(gateway.database(), "visits"), QStringLiteral("0"));
}

} // namespace
