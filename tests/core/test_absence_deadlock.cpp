#include "core/DeadlockRetry.h"
#include "core/Edition.h"
#include "core/call_fixture.h"
#include "core/deadlock_series.h"

using core::Deliverable;

namespace {

class AbsenceDeadlock : public call_testing::CallFixture {
protected:
    // The session id of the app's connection.
    QString deskSession() {
        return app->connection()
            .execute(QStringLiteral("select connection_id() as id"))
            .firstValue(QStringLiteral("id"));
    }
    // Locks today's row of A001 at a unit, found by the primary key, so that
    // only this row is locked.
    QString rowLockOfA001(const QString& unit) {
        return QStringLiteral("select id from finger_unit where id=%1 for update")
            .arg(db.scalar(QStringLiteral("select id from finger_unit where UnitID='%1' and kode='A001' and "
                                          "TanggalFingger='%2'")
                               .arg(unit, today)));
    }
    // Today's rows of A001, desk first: UnitID:status|poli|flag_batal|keteranganbatal.
    QStringList rowsOfA001() {
        return db.rows(QStringLiteral("select concat(UnitID, ':', concat_ws('|', status, poli, flag_batal, "
                                      "keteranganbatal)) from finger_unit where kode='A001' and "
                                      "TanggalFingger='%1' order by id")
                           .arg(today));
    }
};

// The registration desk's and a clinic's absence mark of A001 write its rows
// on every service point in one unit, while other sessions, one after the
// other, hold A001's cashier row and, once the mark waits for it, ask for
// A001's clinic row, which the mark has taken on its way: each time a
// deadlock, and the server rolls the whole mark back. It runs again, a few
// times at most: once the deadlocks stop its updates are written and the
// clerk sees nothing; a deadlock at every run is shown after the last, and
// nothing of the mark is written.
TEST_F(AbsenceDeadlock, AnAbsenceMarkRolledBackAsADeadlocksVictimRunsAgainAFewTimesAtMost) {
    const QString reason = QStringLiteral("|tidak ada pasien");
    const QString gone = QStringLiteral("tidak ada|tidak ada|");
    const QStringList withReason{"Pendaftaran:" + gone + "0" + reason, "Poli Umum:" + gone + "1" + reason,
                                 "Obat:" + gone + "0" + reason, "Kasir:" + gone + "0" + reason};
    const QStringList plain{"Pendaftaran:" + gone + "|", "Poli Umum:" + gone + "|", "Obat:" + gone + "|",
                            "Kasir:" + gone + "|"};
    const QStringList untouched{"Pendaftaran:Belum|Poli Umum||", "Poli Umum:Belum|Poli Umum||",
                                "Obat:Belum|Poli Umum||", "Kasir:Belum|Poli Umum||"};
    const struct {
        Deliverable deliverable;
        const char* kind;
        const char* unit;
        const char* no; // A001's number at the counter
        int deadlocks;
        QStringList written; // A001's rows after the mark, desk first
    } cases[] = {
        {Deliverable::TandroReg_u1_2024, "12", "Poli Umum", "1", 2, withReason},
        {Deliverable::TandroReg_2023, "99", "Pendaftaran", "3", 3, plain},
        {Deliverable::TandroReg_u1_2024, "12", "Poli Umum", "1", core::kDeadlockRuns, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(core::traitsOf(c.deliverable).executableName + u'/' + QLatin1String(c.kind))
                         .toStdString());
        ASSERT_TRUE(core::traitsOf(c.deliverable).absenceMarkInline);
        fillQueue();
        const QString kind = QString::fromLatin1(c.kind);
        const QString unit = QString::fromLatin1(c.unit);
        TFLayarClient& s = start(c.deliverable, kind, kind, unit, unit, QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QString::fromLatin1(c.no));
        s.lbl_nourut = QString::fromLatin1(c.no);
        s.Label8 = QStringLiteral("A001");
        const QString session = deskSession();

        call_testing::DeadlockSeries others(db, c.deadlocks,
                                            {rowLockOfA001(QStringLiteral("Kasir")),
                                             rowLockOfA001(QStringLiteral("Poli Umum")), session,
                                             QStringLiteral("update finger_unit%")});
        s.idakAda1->trigger();
        EXPECT_EQ(others.finish().join(u'|').toStdString(), "");
        EXPECT_EQ(others.sawTheDeskWait(), c.deadlocks);

        const bool shown = c.deadlocks >= core::kDeadlockRuns;
        EXPECT_EQ(dialogs.texts().join(u'|').toStdString(),
                  shown ? "SQL Error: Deadlock found when trying to get lock; try restarting transaction"
                        : "");
        EXPECT_EQ(rowsOfA001().join(u',').toStdString(), c.written.join(u',').toStdString());
        EXPECT_EQ(count(QStringLiteral("finger_unit where poli='tidak ada' and (kode<>'A001' or "
                                       "TanggalFingger<>'%1')")
                            .arg(today)),
                  0);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from workers where id >= 10000")),
                  QStringLiteral("0"));
    }
}

// Each mark of the counter is one statement that takes A001's rows of every
// service point, desk first: other sessions hold the cashier row and, once
// the mark waits for it, ask for the clinic row, twice in a row. The server
// rolls the mark back whole each time; it runs again, is written once and
// the clerk sees nothing.
TEST_F(AbsenceDeadlock, AMarkRolledBackAsADeadlocksVictimRunsAgain) {
    const struct {
        const char* name;
        void (*press)(TFLayarClient&);
        const char* written; // rows of A001 today that show the mark
        const char* expected;
    } cases[] = {
        {"present", [](TFLayarClient& s) { s.RzBitBtn9->click(); }, "keterangan='hadir'", "4"},
        {"absent", [](TFLayarClient& s) { s.RzBitBtn10->click(); }, "keterangan='tidak hadir'", "4"},
        {"onsite", [](TFLayarClient& s) { s.KirimOnsite->trigger(); }, "flag_Onsite='1'", "4"},
        {"not special", [](TFLayarClient& s) { s.idakKhusus1->trigger(); }, "flag='Tidak'", "4"},
        {"print", [](TFLayarClient& s) { s.CetakAntrian1->trigger(); }, "printer<>''", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set NoKartu='0001234567890' where kode='A001'"));
        const QString unit = QStringLiteral("Poli Umum");
        TFLayarClient& s = start(Deliverable::TandroReg_u3_2024, QStringLiteral("12"), QStringLiteral("12"),
                                 unit, unit, QStringLiteral("0"));
        current(s, QStringLiteral("A001"), QStringLiteral("1"));
        const QString session = deskSession();

        call_testing::DeadlockSeries others(db, 2,
                                            {rowLockOfA001(QStringLiteral("Kasir")),
                                             rowLockOfA001(QStringLiteral("Poli Umum")), session,
                                             QStringLiteral("update finger_unit%")});
        c.press(s);
        EXPECT_EQ(others.finish().join(u'|').toStdString(), "");
        EXPECT_EQ(others.sawTheDeskWait(), 2);
        EXPECT_EQ(dialogs.texts().join(u'|').toStdString(), "");
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from finger_unit where kode='A001' and "
                                           "TanggalFingger='%1' and %2")
                                .arg(today, QLatin1String(c.written))),
                  QLatin1String(c.expected));
    }
}

} // namespace
