#include "core/App.h"
#include "core/CallStatements.h"
#include "core/ServicePoint.h"
#include "desk/ULayarClient.h"
#include "platform/db/Connection.h"
#include "platform/sys/TraceFile.h"

using core::BoardText;
using core::CallStatements;

namespace {

const QString kNoTicket = QStringLiteral("Nomer Antrian Pasien Sudah Habis");
const QString kCalledElsewhere =
    QStringLiteral("Nomer Antrian %1 Sudah Dipanggil Loket Lain, Silahkan Panggil Nomer Berikutnya");

bool isCallState(const QString& awal) {
    return awal == QStringLiteral("0") || awal == QStringLiteral("1");
}

core::CallValues callValues(const TFLayarClient& s) {
    core::CallValues v;
    v.code = s.DisplayNomor->text();
    v.no = s.EDPilihNo;
    v.unit = s.Edit4;
    v.counter = s.Edit1->text();
    v.tv = s.edt_tv->text();
    v.date = s.lbl_date;
    v.point = s.chosenServicePoint();
    v.index = s.lbl_NoIndexPasien;
    v.name = s.lbl_NamaPasien;
    v.staff = s.cbb1->currentText();
    v.position = s.lbl_jabatan->text();
    v.lastCode = s.lbl_kodelaporan;
    return v;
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
        if (m_kept)
            return;
        m_s.Label5->setText(m_label5);
        m_s.Label7->setText(m_label7);
        m_s.lbl_kodelaporan = m_lastCode;
        m_s.lbl_lihatlaporan = m_logCount;
    }
    PendingFields(const PendingFields&) = delete;
    PendingFields& operator=(const PendingFields&) = delete;
    void keep() { m_kept = true; }

private:
    TFLayarClient& m_s;
    QString m_label5, m_label7, m_lastCode, m_logCount;
    bool m_kept = false;
};

// Runs the statements of one call or skip as one unit: the display program
// sees the whole call or none of it.
template <typename Steps> void runAsOneUnit(TFLayarClient& s, Steps steps) {
    PendingFields fields(s);
    platform::Transaction tx(s.app().connection());
    steps();
    tx.commit();
    fields.keep();
}

// Locks the ticket's queue rows of this desk for the rest of the call and
// tells whether another counter has called the ticket already.
bool calledElsewhere(TFLayarClient& s, const CallStatements& st) {
    s.ZQuery3->setSql(st.qLockTicket());
    s.ZQuery3->open();
    for (int row = 0; row < s.ZQuery3->recordCount(); ++row)
        if (s.ZQuery3->value(row, QStringLiteral("status"))
                .compare(QStringLiteral("sudah"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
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
    s.ZQuery3->setSql(code);
    s.ZQuery3->open();
    s.Label5->setText(s.ZQuery3->field(QStringLiteral("kode_poli")));
    s.Label7->setText(s.ZQuery3->field(QStringLiteral("poli")));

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

void TFLayarClient::BitUlangClick() {
    const QString previous = RzPanel10->text();
    if (!startCallOrSkip())
        return;
    const bool start = lbl_awal == QStringLiteral("0");
    const CallStatements st(app().connection(), app().traits(), callValues(*this));
    const QString kind = EDLoket->text();
    const bool clinicBranch = kind != core::kPharmacy && kind != core::kCashier;
    // Counters that share a list load the same next ticket; the first to call
    // it wins. A row picked on purpose is called again.
    const bool claimsNext = clinicBranch && m_ticketOrigin == TicketOrigin::Next;
    bool taken = false;
    runAsOneUnit(*this, [&] {
        if (claimsNext && calledElsewhere(*this, st)) {
            taken = true;
            return;
        }
        if (kind == core::kPharmacy)
            pharmacyCall(*this, st, start);
        else if (kind == core::kCashier)
            cashierCall(*this, st, start);
        else
            clinicCall(*this, st, start);
    });
    if (taken) {
        RzPanel10->setText(previous);
        loadNextTicket();
        Button7Click();
        dialogs().showMessage(kCalledElsewhere.arg(st.values().code));
        return;
    }
    Button6Click();
    Button7Click();
}

// A menu command calls even while the call button is disabled.
void TFLayarClient::Ulang1Click() {
    BitUlangClick();
}

void TFLayarClient::Button6Click() {
    run(ZQuery4,
        core::n1MarkCalledAtRegistration(app().connection(), Label5->text(), lbl_date, Label7->text()));
    loadNextTicket();
}

void TFLayarClient::loadNextTicket() {
    platform::Connection& c = app().connection();
    ZQuery2->setSql(core::n2NextWaiting(c, Edit4, lbl_date));
    ZQuery2->open();
    const QString code = ZQuery2->field(QStringLiteral("kode"));
    const QString no = ZQuery2->field(QStringLiteral("NoUrut"));
    const QString name = ZQuery2->field(QStringLiteral("namapasien"));
    const QString index = ZQuery2->field(QStringLiteral("Noindex"));
    PNomor = ZQuery2->field(QStringLiteral("antrian"));
    const QString numbered =
        firstValue(ZQuery2, core::n3CodeOfNumber(c, PNomor, Edit4, lbl_date), QStringLiteral("kode"));
    // The number's first row may belong to another ticket; its name and index
    // are not read, so none are shown rather than another patient's.
    if (numbered == code)
        takeTicket(code, no, name, index, TicketOrigin::Next);
    else
        takeTicket(numbered, no, QString(), QString(), TicketOrigin::Next);
}

void TFLayarClient::takeTicket(const QString& code, const QString& no, const QString& name,
                               const QString& index, TicketOrigin origin) {
    DisplayNomor->setText(code);
    EDPilihNo = no;
    lbl_NamaPasien = name;
    lbl_NoIndexPasien = index;
    m_ticketOrigin = origin;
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

void TFLayarClient::lewat1Click() {
    if (!startCallOrSkip())
        return;
    const bool start = lbl_awal == QStringLiteral("0");
    const CallStatements st(app().connection(), app().traits(), callValues(*this));
    runAsOneUnit(*this, [&] {
        ZQuery3->setSql(st.qClinicCode());
        ZQuery3->open();
        Label5->setText(ZQuery3->field(QStringLiteral("kode_poli")));
        Label7->setText(ZQuery3->field(QStringLiteral("poli")));
        run(ZQuery4, st.uSkipClinic(start));
        run(ZQuery4, st.uSkipPharmacyRow());
        run(ZQuery4, st.uCashierRow());
    });
    Button6Click();
    Button7Click();
}
