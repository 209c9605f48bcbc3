#include "core/CallStatements.h"
#include "core/Edition.h"
#include "core/call_fixture.h"
#include "core/held_transaction.h"

#include <optional>

using call_testing::HeldTransaction;
using core::CallBranch;
using core::CallStatements;
using core::Deliverable;

namespace {

const QString kCalledElsewhere =
    QStringLiteral("Nomer Antrian A001 Sudah Dipanggil Loket Lain, Silahkan Panggil Nomer Berikutnya");
const QString kCallAgain = QStringLiteral("Nomer Antrian A001 sudah dipanggil Loket %1, panggil ulang?");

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
        // Its ticket's rows, found before its transaction as its screen finds them.
        const QStringList rows = db.rows(st.qTicketRowIds(branch));
        QStringList out{st.qLockRows(rows), st.qLockTicket(branch, rows)};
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

    QString records() {
        return db
            .rows(QStringLiteral(
                "select concat_ws('|', UnitID, kode) from finger_loket where kode='A001' order "
                "by id"))
            .join(u',');
    }

    // Two desks that share a list meet on one ticket: the other desk has locked
    // and written it and not yet committed when this desk presses. This desk
    // waits for the ticket's row lock, then finds the ticket served: it does not
    // call or skip it again unless the clerk confirms a call of a row picked on
    // purpose. Without the row lock this desk reads the ticket as waiting and
    // calls (or skips) it a second time.
    void twoDesksMeetOnOneTicket() {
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
            {"clinic, next ticket", Deliverable::TandroReg_u3_2024, "12", "12", "Poli Umum",
             CallBranch::Clinic, "1", "2", false, false, false, platform::mrNo, kCalledElsewhere, "2|A001"},
            {"clinic, row picked, no", Deliverable::TandroReg_u3_2024, "12", "12", "Poli Umum",
             CallBranch::Clinic, "1", "2", false, true, false, platform::mrNo,
             kCallAgain.arg(QStringLiteral("2")), "2|A001"},
            {"clinic, row picked, yes", Deliverable::TandroReg_2023, "12", "12", "Poli Umum",
             CallBranch::Clinic, "1", "2", false, true, false, platform::mrYes,
             kCallAgain.arg(QStringLiteral("2")), "2|A001,12|A001"},
            {"pharmacy", Deliverable::TandroReg_2023, "97", "97", "Obat", CallBranch::Pharmacy, "3", "94",
             false, true, false, platform::mrNo, kCallAgain.arg(QStringLiteral("94")), "94|A001"},
            {"cashier", Deliverable::TandroReg_u3_2024, "98", "98", "Kasir", CallBranch::Cashier, "3", "95",
             false, true, false, platform::mrNo, kCallAgain.arg(QStringLiteral("95")), "95|A001"},
            {"skip after a skip", Deliverable::TandroReg_u3_2024, "99", "99", "Pendaftaran",
             CallBranch::Clinic, "3", "96", true, false, true, platform::mrNo, kCalledElsewhere, ""},
            {"call after a skip", Deliverable::TandroReg_u3_2024, "99", "99", "Pendaftaran",
             CallBranch::Clinic, "3", "96", true, false, false, platform::mrNo, kCalledElsewhere, ""},
            {"skip after a call", Deliverable::Tandro, "99", "99", "Pendaftaran", CallBranch::Clinic, "3",
             "96", false, true, true, platform::mrNo, kCalledElsewhere, "96|A001"},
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
};

TEST_F(SharedList, ADeskWaitsForTheTicketAnotherDeskIsCallingAndDoesNotServeItTwice) {
    twoDesksMeetOnOneTicket();
}

// A row the clerk picked while it waited, called by another counter since:
// the question whether to call it again has No as its default, so Enter or
// Space (no answer scripted) calls nothing; a clerk who means it says Yes.
TEST_F(SharedList, TheReCallQuestionDefaultsToNoSoEnterCallsNothing) {
    const struct {
        const char* what;
        Deliverable deliverable;
        QString kind, counter, unit;
        CallBranch branch;
        QString no, otherCounter;
        std::optional<int> answer; // none: the clerk presses Enter
        QString records;
    } cases[] = {
        {"clinic, Enter", Deliverable::TandroReg_u3_2024, "12", "12", "Poli Umum", CallBranch::Clinic, "1",
         "2", std::nullopt, "2|A001"},
        {"pharmacy, Enter", Deliverable::TandroReg_2023, "97", "97", "Obat", CallBranch::Pharmacy, "3", "94",
         std::nullopt, "94|A001"},
        {"cashier, Enter", Deliverable::Tandro, "98", "98", "Kasir", CallBranch::Cashier, "3", "95",
         std::nullopt, "95|A001"},
        {"clinic, yes", Deliverable::TandroReg_u1_2024, "12", "12", "Poli Umum", CallBranch::Clinic, "1", "2",
         platform::mrYes, "2|A001,12|A001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fillQueue();
        db.exec(QStringLiteral("update finger_unit set status='Sudah' where UnitID in ('Obat','Kasir')"));
        TFLayarClient& s = start(c.deliverable, c.kind, c.counter, c.unit, c.unit, QStringLiteral("1"));
        pick(s, QStringLiteral("A001"));
        ASSERT_EQ(s.EDPilihNo, c.no);
        for (const QString& statement :
             otherDesk(app->traits(), c.branch, false, c.otherCounter, c.unit, c.no))
            db.exec(statement);
        dialogs.clear();
        dialogs.answers.clear();
        if (c.answer)
            dialogs.answers.push_back(*c.answer);

        s.BitUlangClick();
        ASSERT_EQ(dialogs.texts(), QStringList{kCallAgain.arg(c.otherCounter)});
        EXPECT_EQ(dialogs.messages[0].buttons, platform::Yes | platform::No);
        EXPECT_EQ(dialogs.messages[0].defaultButton, platform::No);
        EXPECT_EQ(records(), c.records);
    }
}

// The same on a server that writes its binary log as statements, where a
// desk's call keeps the session's isolation level.
class SharedListOnStatementLog : protected call_testing::StatementLogServer, public SharedList {};

TEST_F(SharedListOnStatementLog, ADeskWaitsForTheTicketAnotherDeskIsCallingAndDoesNotServeItTwice) {
    twoDesksMeetOnOneTicket();
}

} // namespace
