#include "core/App.h"
#include "core/CallStatements.h"
#include "core/DeadlockRetry.h"
#include "core/ServicePoint.h"
#include "desk/ULayarClient.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/sys/TraceFile.h"

using core::BoardText;
using core::CallStatements;

namespace {

const QString kNoTicket = QStringLiteral("Nomer Antrian Pasien Sudah Habis");
const QString kCalledElsewhere =
    QStringLiteral("Nomer Antrian %1 Sudah Dipanggil Loket Lain, Silahkan Panggil Nomer Berikutnya");
const QString kCallAgain = QStringLiteral("Nomer Antrian %1 sudah dipanggil Loket %2, panggil ulang?");
// A ticket served without a call record (skipped at a desk) names no counter.
const QString kOtherCounter = QStringLiteral("Lain");

bool isCallState(const QString& awal) {
    return awal == QStringLiteral("0") || awal == QStringLiteral("1");
}

core::CallValues callValues(const TFLayarClient& s, const TFLayarClient::Ticket& t) {
    core::CallValues v;
    v.code = t.code;
    v.no = t.no;
    v.unit = s.Edit4;
    v.counter = s.Edit1->text();
    v.tv = s.edt_tv->text();
    v.date = s.lbl_date;
    v.point = s.chosenServicePoint();
    v.index = t.index;
    v.name = t.name;
    v.staff = s.cbb1->currentText();
    v.position = s.lbl_jabatan->text();
    v.lastCode = s.lbl_kodelaporan;
    return v;
}

core::CallBranch branchOf(const QString& kind) {
    if (kind == core::kPharmacy)
        return core::CallBranch::Pharmacy;
    if (kind == core::kCashier)
        return core::CallBranch::Cashier;
    return core::CallBranch::Clinic;
}

void run(platform::Query* q, const QString& statement) {
    q->setSql(statement);
    q->execSql();
}

QString firstValue(platform::Query* q, const QString& statement, const QString& field) {
    q->setSql(statement);
    q->open();
    return q->field(field);
}

// The screen fields a call or skip sets while its statements run; a call
// that is rolled back puts them back so that they match the database again.
class PendingFields {
public:
    explicit PendingFields(TFLayarClient& s)
        : m_s(s), m_label5(s.Label5->text()), m_label7(s.Label7->text()), m_lastCode(s.lbl_kodelaporan),
          m_logCount(s.lbl_lihatlaporan) {}
    ~PendingFields() {
        if (!m_kept)
            restore();
    }
    PendingFields(const PendingFields&) = delete;
    PendingFields& operator=(const PendingFields&) = delete;
    void keep() { m_kept = true; }
    void restore() {
        m_s.Label5->setText(m_label5);
        m_s.Label7->setText(m_label7);
        m_s.lbl_kodelaporan = m_lastCode;
        m_s.lbl_lihatlaporan = m_logCount;
    }

private:
    TFLayarClient& m_s;
    QString m_label5, m_label7, m_lastCode, m_logCount;
    bool m_kept = false;
};

// Runs the statements of one call or skip as one unit: the display program
// sees the whole call or none of it. The ticket's row lock, taken first,
// keeps desks apart; reading the rows a call copies without further locks
// (and without gap locks) keeps a call at one counter from waiting, while it
// holds its rows, on the rows another kind of counter holds. Where the server
// does not allow that level, desks can still meet in a deadlock; the server
// then rolls the victim's unit back whole, and it runs again from the same
// screen fields.
// The ticket's rows are found before each run's transaction begins, without
// locks, and the run locks them by their ids.
template <typename Steps>
void runAsOneUnit(TFLayarClient& s, const CallStatements& st, core::CallBranch branch, Steps steps) {
    platform::Connection& c = s.app().connection();
    PendingFields fields(s);
    QStringList ticketRows;
    core::runTransactionAgainAfterDeadlocks(
        c,
        [&] {
            fields.restore();
            steps(ticketRows);
        },
        [&] {
            s.ZQuery3->setSql(st.qTicketRowIds(branch));
            s.ZQuery3->open();
            ticketRows.clear();
            for (int row = 0; row < s.ZQuery3->recordCount(); ++row)
                ticketRows << s.ZQuery3->value(row, QStringLiteral("id"));
            if (s.callsReadCommitted())
                c.execute(core::kSetReadCommitted);
        });
    fields.keep();
}

// What the ticket's row lock found: the rows were served while this screen
// still listed them as waiting, by whom (the counter of the last call record)
// and which call record that was.
struct ServedElsewhere {
    bool served = false;
    QString lastCall; // id of the last call record; empty: none
    QString counter;  // its counter id
};

// Takes the row lock of the ticket first, before anything is written, so
// that desks sharing a list queue up on the ticket instead of deadlocking on
// the rows the call reads and then marks; tells whether it was served since
// this screen listed it waiting.
ServedElsewhere lockTicket(TFLayarClient& s, const CallStatements& st, core::CallBranch branch,
                           const QStringList& ticketRows, bool listedWaiting) {
    ServedElsewhere found;
    if (ticketRows.isEmpty())
        return found;
    run(s.ZQuery3, st.qLockRows(ticketRows));
    s.ZQuery3->setSql(st.qLockTicket(branch, ticketRows));
    s.ZQuery3->open();
    if (!listedWaiting)
        return found;
    for (int row = 0; row < s.ZQuery3->recordCount(); ++row)
        if (s.ZQuery3->value(row, QStringLiteral("status"))
                .compare(QStringLiteral("sudah"), Qt::CaseInsensitive) == 0)
            found.served = true;
    if (found.served) {
        s.ZQuery3->setSql(st.qLastCall());
        s.ZQuery3->open();
        found.lastCall = s.ZQuery3->field(QStringLiteral("id"));
        found.counter = s.ZQuery3->field(QStringLiteral("UnitID"));
    }
    return found;
}

// The ticket's clinic code and clinic (Label5, Label7), which the mark after
// a call or skip writes to.
void readClinicCode(TFLayarClient& s, const QString& statement) {
    s.ZQuery3->setSql(statement);
    s.ZQuery3->open();
    s.Label5->setText(s.ZQuery3->field(QStringLiteral("kode_poli")));
    s.Label7->setText(s.ZQuery3->field(QStringLiteral("poli")));
}

void clinicCall(TFLayarClient& s, const CallStatements& st, bool start) {
    const bool traced = start && s.app().traits().tracesClinicCallAtStart;
    const auto traceAndRun = [&](const QString& file, const QString& statement) {
        if (traced)
            platform::writeTraceFile(file, statement);
        run(s.ZQuery4, statement);
    };
    traceAndRun(QStringLiteral("q.txt"), st.uClinic(start));
    if (!start && s.app().traits().clinicCallSetsCallFlag)
        run(s.ZQuery4, st.uDeskCallFlag());
    traceAndRun(QStringLiteral("test123.txt"), st.iCallClinic());

    const QString code = st.qClinicCode();
    if (traced)
        platform::writeTraceFile(QStringLiteral("q8.txt"), code);
    readClinicCode(s, code);

    run(s.ZQuery4, st.dLog());
    run(s.ZQuery4, st.uDisplay(BoardText::PointAndName));
    run(s.ZQuery4, st.iLog());
    run(s.ZQuery4, st.uPharmacyRow());
    run(s.ZQuery4, st.uCashierRow());
}

void pharmacyCall(TFLayarClient& s, const CallStatements& st, bool start) {
    const QString insert = st.iCallPharmacy();
    run(s.ZQuery4, insert);
    if (start && s.app().traits().tracesPharmacyCallAtStart)
        platform::writeTraceFile(QStringLiteral("panggilobat.txt"), insert);
    run(s.ZQuery4, st.dLog());
    run(s.ZQuery4, st.uDisplay(start ? BoardText::PointAndName : BoardText::PharmacyAndName));
    run(s.ZQuery4, st.iLog());
    run(s.ZQuery4, st.uPharmacy(start));
}

// The cashier keeps one log row per called code: a new code finishes the
// previous code's row and gets a fresh row; calling the same code again
// finishes its row. The start-up state also records the code's row count.
void cashierLog(TFLayarClient& s, const CallStatements& st, bool start) {
    const QString code = st.values().code;
    if (start)
        s.lbl_lihatlaporan = firstValue(s.ZQuery3, st.qLogCount(), QStringLiteral("hasil"));
    run(s.ZQuery4, st.uLogFinish());
    if (st.values().lastCode != code) {
        run(s.ZQuery4, st.dLog());
        s.lbl_kodelaporan = code;
        run(s.ZQuery4, st.iLog());
    } else {
        s.lbl_kodelaporan = code;
    }
}

void cashierCall(TFLayarClient& s, const CallStatements& st, bool start) {
    run(s.ZQuery4, st.iCallCashier());
    cashierLog(s, st, start);
    run(s.ZQuery4, st.uDisplay(start ? BoardText::PharmacyTight : BoardText::PointAndName));
    run(s.ZQuery4, st.uCashier());
    run(s.ZQuery4, st.uCashierPharmacy());
}

} // namespace

// The steps a call and a skip share before their statements: the code becomes
// the previous one on screen, and nothing runs outside a call state or
// without a current ticket.
bool TFLayarClient::startCallOrSkip() {
    RzPanel10->setText(DisplayNomor->text());
    if (!isCallState(lbl_awal))
        return false;
    if (EDPilihNo.isEmpty()) {
        dialogs().showMessage(kNoTicket);
        return false;
    }
    return true;
}

void TFLayarClient::leaveServedTicket(const QString& previous, TicketOrigin origin) {
    RzPanel10->setText(previous);
    if (origin == TicketOrigin::Next)
        loadNextTicket();
    Button7Click();
}

// Counters that share a list see the same tickets. A ticket this screen saw
// waiting that another counter has served since is not called again by
// accident: a next ticket is left to that counter, and a row picked on
// purpose is called again only when the clerk confirms it. A row listed as
// served already is a re-call and is called at once.
void TFLayarClient::BitUlangClick() {
    const QString previous = RzPanel10->text();
    if (!startCallOrSkip())
        return;
    const Ticket ticket = currentTicket();
    const TicketOrigin origin = m_ticketOrigin;
    const bool start = lbl_awal == QStringLiteral("0");
    const CallStatements st(app().connection(), app().traits(), callValues(*this, ticket));
    const core::CallBranch branch = branchOf(EDLoket->text());
    const bool listedWaiting = origin == TicketOrigin::Next || ticket.listedWaiting;
    // The call record the clerk agreed to call over; none yet.
    std::optional<QString> confirmed;
    for (;;) {
        ServedElsewhere found;
        bool stopped = false;
        runAsOneUnit(*this, st, branch, [&](const QStringList& ticketRows) {
            found = lockTicket(*this, st, branch, ticketRows, listedWaiting);
            if (found.served && (origin == TicketOrigin::Next || confirmed != found.lastCall)) {
                stopped = true;
                return;
            }
            switch (branch) {
            case core::CallBranch::Pharmacy:
                pharmacyCall(*this, st, start);
                break;
            case core::CallBranch::Cashier:
                cashierCall(*this, st, start);
                break;
            case core::CallBranch::Clinic:
                clinicCall(*this, st, start);
                break;
            }
        });
        if (!stopped)
            break;
        if (origin == TicketOrigin::Next) {
            leaveServedTicket(previous, origin);
            dialogs().showMessage(kCalledElsewhere.arg(ticket.code));
            return;
        }
        // The transaction has ended: no lock is held while the clerk decides.
        // A yes calls under the lock again, unless yet another call came since.
        const QString counter = found.counter.isEmpty() ? kOtherCounter : found.counter;
        // Enter answers no: a re-call is what the clerk says yes to.
        if (dialogs().message(kCallAgain.arg(ticket.code, counter), platform::MsgKind::Confirmation,
                              platform::Yes | platform::No | platform::asDefault(platform::No)) !=
            platform::mrYes) {
            leaveServedTicket(previous, origin);
            return;
        }
        confirmed = found.lastCall;
    }
    Button6Click();
    Button7Click();
}

bool TFLayarClient::callsReadCommitted() {
    return core::readCommittedAllowed(app().connection());
}

// A menu command calls even while the call button is disabled.
void TFLayarClient::Ulang1Click() {
    BitUlangClick();
}

void TFLayarClient::Button6Click() {
    const QString mark =
        core::n1MarkCalledAtRegistration(app().connection(), Label5->text(), lbl_date, Label7->text());
    // On tables without the site's indexes the mark reads the whole queue
    // table. At READ COMMITTED (where the server allows it) it passes the
    // rows another desk's save has not committed yet instead of waiting for
    // them while it holds every row it read.
    core::runStatementAgainAfterDeadlocks([&] {
        if (callsReadCommitted())
            app().connection().execute(core::kSetReadCommitted);
        run(ZQuery4, mark);
    });
    loadNextTicket();
}

void TFLayarClient::loadNextTicket() {
    platform::Connection& c = app().connection();
    ZQuery2->setSql(core::n2NextWaiting(c, Edit4, lbl_date));
    ZQuery2->open();
    Ticket next;
    next.code = ZQuery2->field(QStringLiteral("kode"));
    next.no = ZQuery2->field(QStringLiteral("NoUrut"));
    next.name = ZQuery2->field(QStringLiteral("namapasien"));
    next.index = ZQuery2->field(QStringLiteral("Noindex"));
    next.listedWaiting = true;
    PNomor = ZQuery2->field(QStringLiteral("antrian"));
    const QString numbered =
        firstValue(ZQuery2, core::n3CodeOfNumber(c, PNomor, Edit4, lbl_date), QStringLiteral("kode"));
    // The number's first row may belong to another ticket; its name and index
    // are not read, so none are shown rather than another patient's.
    if (numbered != next.code) {
        next.code = numbered;
        next.name.clear();
        next.index.clear();
    }
    takeTicket(next, TicketOrigin::Next);
}

void TFLayarClient::takeTicket(const Ticket& ticket, TicketOrigin origin) {
    DisplayNomor->setText(ticket.code);
    EDPilihNo = ticket.no;
    lbl_nourut = ticket.no;
    Label8 = ticket.clinicCode;
    lbl_NamaPasien = ticket.name;
    lbl_NoIndexPasien = ticket.index;
    m_ticketOrigin = origin;
    m_ticketListedWaiting = ticket.listedWaiting;
}

TFLayarClient::Ticket TFLayarClient::currentTicket() const {
    Ticket t;
    t.code = DisplayNomor->text();
    t.no = EDPilihNo;
    t.name = lbl_NamaPasien;
    t.index = lbl_NoIndexPasien;
    t.clinicCode = Label8;
    t.clinic = lbl_poli;
    t.listedWaiting = m_ticketListedWaiting;
    return t;
}

void TFLayarClient::dbgrdVolgaDBGrid4ActionClick(int buttonIndex) {
    // The pressed row becomes the current ticket first (code, number, name and
    // index together), so that the command acts on this patient.
    dbgrdVolgaDBGrid4CellClick();
    if (buttonIndex == 0) {
        BitUlangClick();
    } else if (buttonIndex == 1) {
        Edit4 = QStringLiteral("Kasir");
        idakAda1Click();
    }
}

// A skip is never a re-call: a ticket another desk has served since this
// screen listed it waiting is left alone, whoever picked it.
void TFLayarClient::lewat1Click() {
    const QString previous = RzPanel10->text();
    if (!startCallOrSkip())
        return;
    const Ticket ticket = currentTicket();
    const TicketOrigin origin = m_ticketOrigin;
    const bool start = lbl_awal == QStringLiteral("0");
    const CallStatements st(app().connection(), app().traits(), callValues(*this, ticket));
    bool served = false;
    runAsOneUnit(*this, st, core::CallBranch::Clinic, [&](const QStringList& ticketRows) {
        served = lockTicket(*this, st, core::CallBranch::Clinic, ticketRows,
                            origin == TicketOrigin::Next || ticket.listedWaiting)
                     .served;
        if (served)
            return;
        readClinicCode(*this, st.qClinicCode());
        run(ZQuery4, st.uSkipClinic(start));
        run(ZQuery4, st.uSkipPharmacyRow());
        run(ZQuery4, st.uCashierRow());
    });
    if (served) {
        leaveServedTicket(previous, origin);
        dialogs().showMessage(kCalledElsewhere.arg(ticket.code));
        return;
    }
    Button6Click();
    Button7Click();
}
