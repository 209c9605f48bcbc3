#include "core/CallStatements.h"
#include "core/Edition.h"
#include "core/call_fixture.h"
#include "platform/ui/DataGrid.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <future>
#include <thread>

using core::CallBranch;
using core::CallStatements;
using core::Deliverable;

namespace {

const QString kCalledElsewhere =
    QStringLiteral("Nomer Antrian A001 Sudah Dipanggil Loket Lain, Silahkan Panggil Nomer Berikutnya");
const QString kCallAgain = QStringLiteral("Nomer Antrian A001 sudah dipanggil Loket %1, panggil ulang?");

// Another desk's call or skip of a ticket on a session of its own, held open
// after its writes, before its commit: the moment two desks meet on one
// ticket. It commits once the desk under test waits for the ticket's rows
// (seen by the server as that desk's session staying on a locking statement),
// or after a generous time-out when that desk never waits.
class HeldTransaction {
public:
    HeldTransaction(const testing_support::TestDatabase& db, QStringList statements, QString waiter)
        : m_thread([this, &db, statements = std::move(statements), waiter = std::move(waiter)] {
              run(db, statements, waiter);
          }) {
        m_held.get_future().wait();
    }
    ~HeldTransaction() { finish(); }
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    // Waits for the commit; the error text of the other session, if any.
    QString finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }
    bool sawTheDeskWait() const { return m_sawWait; }

private:
    void run(const testing_support::TestDatabase& db, const QStringList& statements, const QString& waiter) {
        bool held = false;
        try {
            platform::Connection c;
            c.hostName = db.server().host;
            c.user = db.server().user;
            c.password = db.server().password;
            c.port = db.server().port;
            c.database = db.name();
            c.connect();
            c.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
            c.execute(QStringLiteral("START TRANSACTION"));
            for (const QString& s : statements)
                c.execute(s);
            held = true;
            m_held.set_value();
            // The desk's session stays on one of its locking statements of the
            // queue table: it waits for a row lock this session holds.
            const QString waits =
                QStringLiteral("select count(*) as n from information_schema.processlist where id=") +
                waiter +
                QStringLiteral(
                    " and command='Query' and time_ms > 50 and info like '%finger_unit%' and (info "
                    "like '%for update%' or info like 'update %' or info like 'insert %')");
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 60000 && !m_sawWait) {
                m_sawWait = c.execute(waits).firstValue(QStringLiteral("n")) != QStringLiteral("0");
                if (!m_sawWait)
                    QThread::msleep(2);
            }
            c.execute(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
            if (!held)
                m_held.set_value();
        }
    }

    std::promise<void> m_held;
    bool m_sawWait = false;
    QString m_error;
    std::thread m_thread;
};

class SharedList : public call_testing::CallFixture {
protected:
    // The other desk's statements up to its commit, built as its screen builds them.
    QStringList otherDesk(const core::EditionTraits& traits, CallBranch branch, bool skips,
                          const QString& counter, const QString& unit, const QString& no) {
        core::CallValues v;
        v.code = QStringLiteral("A001");
        v.no = no;
        v.unit = unit;
        v.counter = counter;
        v.date = today;
        v.point = unit;
        v.name = QStringLiteral("Ani");
        const CallStatements st(db.admin(), traits, v);
        QStringList out{st.qLockTicketRows(), st.qLockTicket(branch)};
        if (skips)
            return out << st.uSkipClinic(false) << st.uSkipPharmacyRow() << st.uCashierRow();
        switch (branch) {
        case CallBranch::Pharmacy:
            return out << st.iCallPharmacy() << st.uPharmacy(false);
        case CallBranch::Cashier:
            return out << st.iCallCashier() << st.uCashier();
        case CallBranch::Clinic:
            break;
        }
        return out << st.uClinic(false) << st.iCallClinic();
    }

    // Clicks the row of a code in the visible list, as the clerk picks it.
    static void pick(TFLayarClient& s, const QString& code) {
        s.Button5Click();
        for (platform::DataGrid* g : s.listGrids()) {
            if (!g->isVisibleTo(&s))
                continue;
            platform::Query* q = g->dataset();
            for (int row = 0; row < q->recordCount(); ++row)
                if (q->value(row, QStringLiteral("kode")) == code) {
                    q->moveTo(row);
                    emit g->rowClicked(row);
                    return;
                }
        }
        FAIL() << "no listed row of " << code.toStdString();
    }

    QString records() {
        return db
            .rows(QStringLiteral(
                "select concat_ws('|', UnitID, kode) from finger_loket where kode='A001' order "
                "by id"))
            .join(u',');
    }
};

// Two desks that share a list meet on one ticket: the other desk has locked
// and written it and not yet committed when this desk presses. This desk
// waits for the ticket's row lock, then finds the ticket served: it does not
// call or skip it again unless the clerk confirms a call of a row picked on
// purpose. Without the row lock this desk reads the ticket as waiting and
// calls (or skips) it a second time.
TEST_F(SharedList, ADeskWaitsForTheTicketAnotherDeskIsCallingAndDoesNotServeItTwice) {
    struct Case {
        const char* what;
        Deliverable deliverable;
        QString kind, counter, unit;
        CallBranch branch;
        QString no;           // the ticket's number in this desk's rows
        QString otherCounter; // the other desk
        bool otherSkips;
        bool picked; // the clerk clicked the row; else the screen loaded it as the next ticket
        bool skips;  // this desk skips instead of calling
        int answer;  // to the question, if one comes
        QString message;
        QString records; // call records of A001 afterwards: counter|code, in order
    };
    const Case cases[] = {
        {"clinic, next ticket", Deliverable::TandroReg_u3_2024, "12", "12", "Poli Umum", CallBranch::Clinic,
         "1", "2", false, false, false, platform::mrNo, kCalledElsewhere, "2|A001"},
        {"clinic, row picked, no", Deliverable::TandroReg_u3_2024, "12", "12", "Poli Umum",
         CallBranch::Clinic, "1", "2", false, true, false, platform::mrNo,
         kCallAgain.arg(QStringLiteral("2")), "2|A001"},
        {"clinic, row picked, yes", Deliverable::TandroReg_2023, "12", "12", "Poli Umum", CallBranch::Clinic,
         "1", "2", false, true, false, platform::mrYes, kCallAgain.arg(QStringLiteral("2")),
         "2|A001,12|A001"},
        {"pharmacy", Deliverable::TandroReg_2023, "97", "97", "Obat", CallBranch::Pharmacy, "3", "94", false,
         true, false, platform::mrNo, kCallAgain.arg(QStringLiteral("94")), "94|A001"},
        {"cashier", Deliverable::TandroReg_u3_2024, "98", "98", "Kasir", CallBranch::Cashier, "3", "95",
         false, true, false, platform::mrNo, kCallAgain.arg(QStringLiteral("95")), "95|A001"},
        {"skip after a skip", Deliverable::TandroReg_u3_2024, "99", "99", "Pendaftaran", CallBranch::Clinic,
         "3", "96", true, false, true, platform::mrNo, kCalledElsewhere, ""},
        {"call after a skip", Deliverable::TandroReg_u3_2024, "99", "99", "Pendaftaran", CallBranch::Clinic,
         "3", "96", true, false, false, platform::mrNo, kCalledElsewhere, ""},
        {"skip after a call", Deliverable::Tandro, "99", "99", "Pendaftaran", CallBranch::Clinic, "3", "96",
         false, true, true, platform::mrNo, kCalledElsewhere, "96|A001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString(QString::fromLatin1(c.what) + u'/' + core::traitsOf(c.deliverable).executableName)
                .toStdString());
        fillQueue();
        // The clinic has called every patient: the pharmacy and the cashier list them.
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID in ('Obat','Kasir')"));
        TFLayarClient& s = start(c.deliverable, c.kind, c.counter, c.unit, c.unit, QStringLiteral("1"));
        if (c.picked)
            pick(s, QStringLiteral("A001"));
        else
            s.Button6Click();
        ASSERT_EQ(s.DisplayNomor->text(), QStringLiteral("A001"));
        ASSERT_EQ(s.EDPilihNo, c.no);
        const QString session = app->connection()
                                    .execute(QStringLiteral("select connection_id() as id"))
                                    .firstValue(QStringLiteral("id"));
        dialogs.clear();
        dialogs.answers = {c.answer};

        HeldTransaction other(
            db, otherDesk(app->traits(), c.branch, c.otherSkips, c.otherCounter, c.unit, c.no), session);
        if (c.skips)
            s.lewat1Click();
        else
            s.BitUlangClick();
        EXPECT_EQ(other.finish(), QString());
        EXPECT_TRUE(other.sawTheDeskWait());

        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(records(), c.records);
        if (c.message == kCalledElsewhere)
            EXPECT_NE(s.DisplayNomor->text(), QStringLiteral("A001"));
    }
}

} // namespace
