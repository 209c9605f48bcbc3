#pragma once

#include "core/App.h"
#include "forms/U_daftarpasien.h"
#include "platform/db/Connection.h"
#include "platform/sys/Environment.h"
#include "registration/MjknChain.h"
#include "registration/RegistrationForm.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace registration_tests {

// A connection of the product's kind to a test database.
inline std::unique_ptr<platform::Connection> connectTo(const testing_support::TestDatabase& db) {
    return db.newConnection();
}

inline platform::Clock clockAt(const QDateTime& now) {
    platform::Clock clock;
    clock.now = [now] { return now; };
    return clock;
}

// What the check-in driver hands the booking chain for the mobile booking of
// SITI (patient 1501, card 0001234) at the insurer's clinic code.
inline registration::MjknInboxFields mjknBooking(const QString& insurerCode = QStringLiteral("001"),
                                                 const QDate& visit = QDate(2024, 9, 20)) {
    registration::MjknInboxFields f;
    f.edt_noindexinbox = QStringLiteral("1501");
    f.edt_namapasieninbox = QStringLiteral("SITI");
    f.edt_namakkinbox = QStringLiteral("AHMAD");
    f.edt_nobpjsinbox = QStringLiteral("0001234");
    f.edt_namajenispasien = QStringLiteral("BPJS PBI");
    f.edt_jeniskelamininbox = QStringLiteral("2");
    f.lbl_sex_id = QStringLiteral("2");
    f.tgl_lahirinbox = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
    f.tgl_smsinbox = QDate(2024, 9, 18);
    f.tgl_kunjunganinbox = visit;
    f.edt_nohpinbox = QStringLiteral("0");
    f.lbl_poli = QStringLiteral("POLI UMUM");
    f.lbl_bpjs_kode_poli = insurerCode;
    return f;
}

inline QString sessionOf(platform::Connection& c) {
    return c.execute(QStringLiteral("select connection_id() as id")).firstValue(QStringLiteral("id"));
}

// Waits (up to a minute) until a session waits for a named lock.
inline bool waitsForALock(platform::Connection& watcher, const QString& session) {
    for (int i = 0; i < 1200; ++i) {
        if (watcher
                .execute(
                    QStringLiteral("select count(*) as n from information_schema.processlist where id=%1 "
                                   "and state='User lock'")
                        .arg(session))
                .firstValue(QStringLiteral("n")) == QStringLiteral("1"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The look-up rows a visit's satellite rows read: staff 3, fee tariff 4, the
// health centre, patient types 1 (UMUM) and 2 (BPJS).
inline void insertVisitLookups(testing_support::TestDatabase& d) {
    d.exec(QStringLiteral("INSERT INTO workers (id, nama, aktif) VALUES (3,'Sri Wahyuni',1)"));
    d.exec(QStringLiteral("INSERT INTO tariffs (id, js, jp, jb) VALUES (4, 1000, 2000, 500)"));
    d.exec(QStringLiteral("INSERT INTO healthcenters (puskesmas, bayar, administrasi_pasien) "
                          "VALUES ('PKM Sukamaju', 1, 4)"));
    d.exec(QStringLiteral("INSERT INTO typepatients (id, jenis, bpjs, bayar) VALUES (1,'UMUM',0,1),"
                          "(2,'BPJS',1,0)"));
}

// The visit classifications a desk chooses from.
inline void insertChoiceLookups(testing_support::TestDatabase& d) {
    d.exec(QStringLiteral("INSERT INTO groupvisits (id, kelompok_kunjungan) VALUES (1,'Baru')"));
    d.exec(QStringLiteral("INSERT INTO poschecks (id, nama) VALUES (1,'Dalam Gedung')"));
    d.exec(QStringLiteral("INSERT INTO actions (id, tindak_lanjut) VALUES (2,'Pulang')"));
    d.exec(QStringLiteral("INSERT INTO consignors (id, pengirim) VALUES (1,'Sendiri')"));
}

// Makes one step of a registration fail: a trigger "refuse_step" that refuses
// the INSERT or UPDATE of a table's rows matching a condition on NEW.
inline void refuseStep(testing_support::TestDatabase& d, const QString& event, const QString& table,
                       const QString& condition) {
    d.exec(QStringLiteral("CREATE TRIGGER refuse_step BEFORE %1 ON %2 FOR EACH ROW BEGIN IF %3 THEN "
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='step refused'; END IF; END")
               .arg(event, table, condition));
}

// A stored procedure of the project's procedure file, created in the test
// database when its copy of the template lacks it.
inline void ensureProcedure(testing_support::TestDatabase& d, const QString& name) {
    if (d.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.routines WHERE "
                                "routine_schema=DATABASE() AND routine_name='%1'")
                     .arg(name)) != QStringLiteral("0"))
        return;
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/db/procedures.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype begin = text.indexOf(QStringLiteral("CREATE PROCEDURE ") + name + u'(');
    const qsizetype end = text.indexOf(QStringLiteral("END //"), begin);
    ASSERT_TRUE(begin >= 0 && end > begin);
    d.exec(text.mid(begin, end + 3 - begin));
}

// The desk's last choices in the settings file, as a form restores them.
inline void rememberDeskChoices(const core::AppSettings& s) {
    const std::pair<const char*, const char*> choices[] = {
        {"petugasid", "3"},    {"petugas", "Sri Wahyuni"},    {"groupvisitsid", "1"}, {"groupvisits", "Baru"},
        {"poschecksid", "1"},  {"poschecks", "Dalam Gedung"}, {"actionsid", "2"},     {"actions", "Pulang"},
        {"consignorsid", "1"}, {"consignors", "Sendiri"}};
    for (const auto& [key, value] : choices)
        s.write(QStringLiteral("Regristasi"), QString::fromUtf8(key), QString::fromUtf8(value));
}

// Fills a registration form's patient fields as its opener does, and names
// the clinic as the booking (inbox) or the queue entry (other forms) names it.
// The patient is P001 (general) or P002 (insured); name overrides the name.
inline void fillPatient(core::App& app, registration::RegistrationForm& form, const QString& clinic,
                        const QDate& day, bool insured, const QString& name = QString()) {
    form.tgl_smsinbox->setDate(day);
    form.tgl_kunjunganinbox->setDate(day);
    form.edt_noindexinbox->setText(insured ? QStringLiteral("P002") : QStringLiteral("P001"));
    form.edt_nobpjsinbox->setText(insured ? QStringLiteral("0001234") : QStringLiteral("0"));
    form.edt_namakkinbox->setText(QStringLiteral("Slamet"));
    form.edt_namapasieninbox->setText(!name.isEmpty() ? name
                                      : insured       ? QStringLiteral("Ani")
                                                      : QStringLiteral("Budi"));
    form.edt_nohpinbox->setText(QStringLiteral("0812"));
    form.tgl_lahirinbox->setDate(QDate(1990, 5, 10));
    form.edt_namajenispasien->setText(insured ? QStringLiteral("BPJS") : QStringLiteral("UMUM"));
    form.lbl_poli->setText(clinic.toUpper());
    TFrm_daftar_pasien& bookings = *app.Frm_daftar_pasien;
    bookings.edt_poli = clinic;
    bookings.edt_nama = form.edt_namapasieninbox->text();
    bookings.lbl_no_online = QStringLiteral("7");
}

// Shows the form modally, runs the desk's step, then presses "Simpan".
inline void saveModally(testing_support::ScriptedDialogs& dialogs, registration::RegistrationForm& form,
                        std::function<void()> desk = {}) {
    dialogs.modalSteps.push_back([&form, desk](platform::FormBase&) {
        if (desk)
            desk();
        form.SpeedButton2Click();
        return form.modalResult();
    });
    dialogs.showModal(form);
}

} // namespace registration_tests
