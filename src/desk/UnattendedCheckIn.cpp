#include "desk/UnattendedCheckIn.h"
#include "core/App.h"
#include "core/DayFilter.h"
#include "core/ErrorText.h"
#include "desk/CheckInState.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"
#include "registration/MjknTakeBack.h"
#include "registration/u_RegInbox.h"
#include "registration/u_RegInputSimpus.h"

using platform::sqlText;
using namespace desk_checkin;

namespace desk {

namespace {

constexpr int kPollIntervalMs = 500;
constexpr int kCycleIntervalMs = 3000;

// A date handed to a registration form as text: the workstation's short date
// form, or the database layer's "yyyy-mm-dd" (with a time, if any); invalid
// when the text is neither (a zero date, for instance).
QDate readHandOverDate(const platform::Locale& locale, const QString& text) {
    const QDate date = locale.parseDate(text);
    return date.isValid() ? date : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDate handOverDate(const platform::Locale& locale, const QString& text) {
    const QDate date = readHandOverDate(locale, text);
    if (!date.isValid())
        throw platform::ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

// An empty or blank card, or "0", names no insured patient: it must match
// none, not the patients registered without a card.
bool namesACard(const QString& card) {
    const QString trimmed = card.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral("0");
}

// Runs a guarded step of the check-in: an error shows its kind, the step's
// words and its text in a plain message, and the cycle goes on, noted as failed.
template <typename Step>
void guarded(platform::Dialogs& dialogs, bool& failed, const QString& words, Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        failed = true;
        dialogs.showMessage(core::errorClassName(e) + words + core::errorText(e));
    }
}

// " and a.id not in (...)": the bookings not to be taken now; empty when none.
QString notTakenCondition(const platform::Connection& c, const QStringList& resting) {
    if (resting.isEmpty())
        return QString();
    return QStringLiteral(" and a.id not in (") + platform::sqlValueList(c, resting) + u')';
}

// Marks a check-in cycle open for as long as it runs. Its boxes wait in the
// queue meanwhile, so that no cycle waits for a person; they are shown once
// the cycle is over, and the timers go on serving while they are open.
class CycleScope {
public:
    CycleScope(bool& open, platform::QueuedMessages& messages) : m_open(open), m_messages(messages) {
        m_open = true;
        m_messages.hold();
    }
    ~CycleScope() {
        m_messages.release();
        m_open = false;
    }
    CycleScope(const CycleScope&) = delete;
    CycleScope& operator=(const CycleScope&) = delete;

private:
    bool& m_open;
    platform::QueuedMessages& m_messages;
};

// A tick of the check-in: nothing while a cycle is open (a tick inside its
// modal form would take the same pending booking again and register it
// twice); otherwise the body, and then the boxes it left.
template <typename Body> void checkInTick(bool& open, platform::QueuedMessages& messages, Body body) {
    if (open)
        return;
    {
        const CycleScope scope(open, messages);
        body();
    }
    messages.showQueued();
}

} // namespace

UnattendedCheckIn::UnattendedCheckIn(core::App& app, CheckInScreen& screen, QObject* parent)
    : QObject(parent), Timer2(new QTimer(this)), timer_bpjs(new QTimer(this)), m_app(app), m_screen(screen) {
    Timer2->setInterval(kPollIntervalMs);
    timer_bpjs->setInterval(kCycleIntervalMs);
    // The ticks run as posted calls, not inside the timers' own events: a
    // timer does not fire again while its event is still being handled, so a
    // box opened by a tick would otherwise stop its own timer until closed.
    // A tick of a timer switched off in between is dropped.
    for (QTimer* timer : {Timer2, timer_bpjs})
        QObject::connect(
            timer, &QTimer::timeout, this,
            [this, timer] {
                if (timer->isActive())
                    platform::runGuarded(m_app.dialogs(), [this, timer] {
                        if (timer == Timer2)
                            Timer2Timer();
                        else
                            timer_bpjsTimer();
                    });
            },
            Qt::QueuedConnection);
}

// ---- the check-in driver ----------------------------------------------------

// The errors of the poll and of a cycle are shown once it is over, one box at
// a time (a text already waiting is not queued again), and ticks that fire
// while a box waits serve the bookings as usual: an outage or a bad booking
// leaves one box for a person to read, never a machine that stops serving.
void UnattendedCheckIn::Timer2Timer() {
    checkInTick(m_cycleOpen, m_app.queuedMessages(), [this] { poll(); });
}

void UnattendedCheckIn::poll() {
    retryTakeBack();
    platform::runGuarded(m_app.dialogs(), [this] {
        timer_bpjs->stop();
        finishLeftovers();
        platform::Connection& c = m_app.connection();
        const platform::ResultSet r = c.execute(
            QStringLiteral("SELECT count(*) as hitung FROM finger_online as a WHERE a.flag=\"Belum\" "
                           "and a.status=\"2\"") +
            notTakenCondition(c, m_retries.resting(m_app.clock().now())) +
            QStringLiteral(" ORDER BY  a.tgl_kunjungan limit 1;"));
        lbl_count_bpjs = r.firstValue(QStringLiteral("hitung"));
        if (lbl_count_bpjs != QStringLiteral("0")) {
            m_screen.showCheckInStatus(QStringLiteral("Cek Data........"));
            Timer2->stop();
            timer_bpjs->start();
        } else {
            m_screen.showCheckInStatus(QStringLiteral("Tidak Ada Data"));
            timer_bpjs->stop();
            lbl_count_bpjs = QStringLiteral("0");
        }
    });
}

void UnattendedCheckIn::timer_bpjsTimer() {
    checkInTick(m_cycleOpen, m_app.queuedMessages(), [this] { runCycle(); });
}

void UnattendedCheckIn::runCycle() {
    // Any step may swallow its error into a message (the visit does); the
    // connection still tells whether the server was out of reach meanwhile.
    const int unreachableBefore = m_app.connection().unreachableCount();
    m_toRetry = false;
    m_elsewhere = false;
    m_cardUnknown = false;
    retryTakeBack();
    // Each cycle looks for what another cycle or machine left half-done first,
    // so that such a booking is never counted as queued and left.
    m_searchLeftovers = true;
    QString taken;
    platform::runGuarded(m_app.dialogs(), [this, &taken] {
        try {
            finishLeftovers();
            takeOneBooking(taken);
        } catch (...) {
            m_toRetry = true;
            throw;
        }
    });
    // A booking this cycle settled is not taken again in this run (one left
    // pending stays for the booking service); one whose cycle failed is tried
    // again after a pause, and one whose cycle could not reach the server
    // once the server answers.
    using Outcome = core::CheckInRetries::Outcome;
    const Outcome outcome = m_app.connection().unreachableCount() != unreachableBefore
                                ? Outcome::ServerUnreachable
                            : m_elsewhere   ? Outcome::TakenElsewhere
                            : m_toRetry     ? Outcome::Failed
                            : m_cardUnknown ? Outcome::UnknownCard
                                            : Outcome::Settled;
    if (m_retries.record(taken, outcome, m_app.clock().now()))
        logGivenUpBooking();
}

// A booking given up for the day after its tries leaves one row for the
// desks, as a take-back that is given up does; a refused row is told once.
// The row is written under the booking's claim and only when no machine
// (nor this one before a restart) wrote it that day.
void UnattendedCheckIn::logGivenUpBooking() {
    platform::Connection& c = m_app.connection();
    platform::runGuarded(m_app.dialogs(), [&] {
        try {
            logOnce(c, m_taken, registration::mjknGivenUpKind(),
                    registration::mjknLeftoverLogStatement(c, m_taken.card, m_taken.day, QString()));
        } catch (const std::exception&) {
            m_app.dialogs().showMessage(QStringLiteral("Data Tidak Masuk Finger_online_non"));
        }
    });
}

void UnattendedCheckIn::takeOneBooking(QString& taken) {
    platform::Connection& c = m_app.connection();
    Timer2->stop();
    m_screen.showCheckInStatus(QStringLiteral("satu"));

    const QString take =
        QStringLiteral(
            "SELECT distinct a.id as id,a.no_bpjs as no_bpjs ,a.tgl_sms as tgl_sms ,a.tgl_kunjungan as "
            "tgl_kunjungan,date_format(a.tgl_kunjungan,\"%Y-%m-%d\") as tgl_kunjungan_setting,a.unit_id as "
            "unit_id,a.poli as poli, b.kdPoli_puskesmas as kode_pkm, b.nmPoli as namapoli FROM finger_online "
            "as "
            "a "
            "inner join bpjs_polyclinics_puskesmas as b on a.kodedoktermjkn=b.kddoktermjkn WHERE "
            "a.flag=\"Belum\" "
            "and a.no_bpjs is not null and a.status=\"2\"") +
        notTakenCondition(c, m_retries.resting(m_app.clock().now())) +
        QStringLiteral(" ORDER BY  a.tgl_kunjungan limit 1;");
    const platform::ResultSet found = c.execute(take);
    platform::writeTraceFile(QStringLiteral("cek pasien daftar jkn.txt"), take);
    taken = found.firstValue(QStringLiteral("id"));
    booking.takeRow(found);
    Label17 = found.firstValue(QStringLiteral("tgl_kunjungan_setting"));
    m_takenId = taken;
    m_taken = {booking.lbl_bpjs, Label17};

    lbl_NoIndexPasien =
        !namesACard(booking.lbl_bpjs)
            ? QString()
            : c.execute(sqlText(c,
                                QStringLiteral("SELECT distinct a.id as id FROM patients as a WHERE "
                                               "a.no_kartu=\"%1\" ORDER BY  a.id limit 1;"),
                                {booking.lbl_bpjs}))
                  .firstValue(QStringLiteral("id"));
    if (!lbl_NoIndexPasien.isEmpty()) {
        if (Label17 == m_screen.workingDate())
            Button15Click();
        else if (Label17 == lbl_datebesok)
            Button16Click();
        else
            Timer2->start();
        return;
    }
    // Looked at again after a pause, for the desk may enter the card
    // meanwhile; its log row is written the first time only.
    m_cardUnknown = true;
    if (!m_retries.cardWasUnknown(taken))
        logUnknownCard();
    Timer2->start();
}

// Once a day whatever the machines and restarts: under the booking's claim,
// and only when the day's row of the card is not there yet.
void UnattendedCheckIn::logUnknownCard() {
    const QString kind = QStringLiteral("reqbpjs-3");
    const QString unknown = unservedBookingStatement(kind);
    if (logOnce(m_app.connection(), m_taken, kind, unknown) == LogOnce::Written)
        platform::writeTraceFile(QStringLiteral("data jkn tidak ada.txt"), unknown);
}

QString UnattendedCheckIn::unservedBookingStatement(const QString& reason) const {
    return sqlText(
        m_app.connection(),
        QStringLiteral(
            "insert into finger_online_non(patient_id,nama,no_hp,tgl_kunjungan,antrian,no_bpjs,unit_id,"
            "poli,tgl_sms,flag,keterangan)  select distinct "
            "a.patient_id,a.nama,a.no_hp,a.tgl_kunjungan,a.antrian,a.no_bpjs,a.unit_id,a.poli,a.tgl_sms,"
            "a.flag,\"%3\" from finger_online a where a.no_bpjs=\"%1\" and a.status=\"2\" and  "
            "a.tgl_kunjungan=\"%2\" limit 1;"),
        {booking.lbl_bpjs, Label17, reason});
}

// Holds the running cycle's claim on its booking for the life of the scope
// and gives it back on every way out, an error or a lost session included:
// a claim left counted as held would keep the connection from ever opening
// a new session. A take-back may give it back earlier (before a box).
class UnattendedCheckIn::ClaimScope {
public:
    ClaimScope(UnattendedCheckIn& checkIn, platform::Connection& c) : m_checkIn(checkIn) {
        m_checkIn.m_claim.emplace(c, m_checkIn.m_taken);
    }
    ~ClaimScope() {
        m_checkIn.m_claim.reset();
        m_checkIn.m_registration = {};
    }
    ClaimScope(const ClaimScope&) = delete;
    ClaimScope& operator=(const ClaimScope&) = delete;

    bool acquired() const { return m_checkIn.m_claim && m_checkIn.m_claim->held(); }

private:
    UnattendedCheckIn& m_checkIn;
};

namespace {

// Queue entries of a card on a day at clinics whose mapping carries a doctor
// code of some booking of that day; entries marked absent do not count. A
// doctor's bookings of every other day would only multiply the count and the
// rows read.
QString duplicateCountStatement(const platform::Connection& c, const QString& join, const QString& card,
                                const QString& day) {
    return sqlText(
        c,
        QStringLiteral("SELECT count(*) as no_kartu FROM finger_unit as a left join "
                       "bpjs_polyclinics_puskesmas b on a.UnitID=b.nmPoli inner join finger_online c on ") +
            join +
            QStringLiteral(" and c.tgl_kunjungan=\"%2\" WHERE a.nokartu=\"%1\" and "
                           "substr(a.tanggalfingger,1,10)=\"%2\"") +
            core::dayPrefixCondition(c, QStringLiteral("a.tanggalfingger"), day) +
            QStringLiteral(" and a.status !=\"tidak ada\" ORDER BY  a.nokartu limit 1;"),
        {card, day});
}

} // namespace

// Under the booking's claim: true when this machine may count and register
// the booking. One another machine holds rests; one it registered since this
// cycle took it is neither counted nor logged.
bool UnattendedCheckIn::bookingStillPendingUnder(const ClaimScope& claim) {
    if (!claim.acquired()) {
        m_elsewhere = true;
        Timer2->start();
        return false;
    }
    platform::Connection& c = m_app.connection();
    const QString pending =
        c.execute(sqlText(c,
                          QStringLiteral("SELECT count(*) as belum FROM finger_online WHERE id=\"%1\" and "
                                         "flag=\"Belum\""),
                          {m_takenId}))
            .firstValue(QStringLiteral("belum"));
    // One that a machine gave up for the day (this one before a restart, or
    // another) is left to the desks.
    if (pending != QStringLiteral("0") && !registration::mjknBookingGivenUp(c, m_taken.card, m_taken.day))
        return true;
    Timer2->start();
    return false;
}

void UnattendedCheckIn::Button15Click() {
    const core::EditionTraits& t = m_app.traits();
    platform::Connection& c = m_app.connection();
    const ClaimScope claim(*this, c);
    if (!bookingStillPendingUnder(claim))
        return;
    const QString count = duplicateCountStatement(c, QStringLiteral("c.kodedoktermjkn=b.kddoktermjkn"),
                                                  booking.lbl_bpjs, m_screen.workingDate());
    const QString found = c.execute(count).firstValue(QStringLiteral("no_kartu"));
    if (t.checkInTracesTodayCount)
        platform::writeTraceFile(QStringLiteral("hari ini.txt"), count);
    m_screen.setVisitDayFlag(found);
    Label15 = found;
    guarded(m_app.dialogs(), m_toRetry, QStringLiteral(" error raised, with message Button15 : "),
            [this, &t] {
                if (Label15 != QStringLiteral("0")) {
                    if (t.checkInLogsQueuedToday)
                        Button17Click();
                    Timer2->start();
                    return;
                }
                registerBooking();
            });
}

void UnattendedCheckIn::Button16Click() {
    platform::Connection& c = m_app.connection();
    const ClaimScope claim(*this, c);
    if (!bookingStillPendingUnder(claim))
        return;
    const QString count = duplicateCountStatement(c, QStringLiteral("b.kddoktermjkn=c.kodedoktermjkn"),
                                                  booking.lbl_bpjs, lbl_datebesok);
    if (m_app.traits().checkInTracesTomorrowFirst)
        platform::writeTraceFile(QStringLiteral("besok.txt"), count);
    const QString found = c.execute(count).firstValue(QStringLiteral("no_kartu"));
    if (!m_app.traits().checkInTracesTomorrowFirst)
        platform::writeTraceFile(QStringLiteral("besok.txt"), count);
    m_screen.setVisitDayFlag(found);
    guarded(m_app.dialogs(), m_toRetry, QStringLiteral(" error raised, with message Button16 : "), [this] {
        if (m_screen.visitDayFlag() != QStringLiteral("0")) {
            Timer2->start();
            return;
        }
        m_screen.setVisitDayFlag(QStringLiteral("1"));
        registerBooking();
    });
}

// The visit is registered only for a booking the inbox's chain has
// registered (queue rows written, booking marked done): a chain that ended
// early or failed leaves the booking to the poll, which takes the next one.
// A registration whose visit is not written is taken back as soon as the
// visit form tells so, before its box: the booking stands or falls with its visit.
void UnattendedCheckIn::registerBooking() {
    Button12Click();
    // A patient whose birth date does not convert cannot be handed over: the
    // booking is logged once and set aside, and the check-in goes on.
    if (!readHandOverDate(m_app.locale(), booking.lbl_bpjs_tgl_lahir).isValid()) {
        const QString kind = QStringLiteral("tgl_lahir kosong");
        logOnce(m_app.connection(), m_taken, kind, unservedBookingStatement(kind), &*m_claim);
        Timer2->start();
        return;
    }
    // Runs under the claim its caller holds (Button15Click, Button16Click).
    m_registration = {};
    m_visitAnswer.reset();
    btn_bpjsClick();
    if (m_registration.registered && !m_claim->held()) {
        // The session, and the claim with it, went after the chain had
        // committed: the booking is registered, and its visit is written by
        // the left-over search under a claim taken afresh.
        m_registration = {};
        m_searchLeftovers = true;
        Timer2->start();
        return;
    }
    if (m_registration.registered) {
        Button13Click();
        if (bookingDeleted()) {
            takeBackRegistration();
            bookingVanished();
            return;
        }
        Button14Click();
        // The form closed without a word on its visit (a check stopped its save).
        if (m_registration.registered && !m_visitAnswer)
            takeBackRegistration();
        // A visit not written (taken back, or left to finish) is a passing failure.
        m_toRetry = m_toRetry || !m_registration.visitWritten;
    } else {
        m_toRetry = true;
        Timer2->start();
    }
}

// Logs this booking (its card and visit day), not the first booking of any
// card that happens to be queued; of the card's queue rows only that day's
// are read.
void UnattendedCheckIn::Button17Click() {
    platform::Connection& c = m_app.connection();
    const QString statement = sqlText(
        c,
        QStringLiteral(
            "insert into finger_online_non(no_bpjs,tgl_kunjungan,unit_id,keterangan,no_apm) select "
            "a.no_bpjs,a.tgl_kunjungan,a.unit_id,\"Reqbpjs-5\",b.Kode_poli from finger_online a left join "
            "finger_unit b "
            "on a.no_bpjs=b.NoKartu left join bpjs_polyclinics_puskesmas c on "
            "c.kddoktermjkn=a.kodedoktermjkn "
            "where a.no_bpjs=\"%1\" and a.tgl_kunjungan=\"%2\" and "
            "a.tgl_kunjungan=substring(b.TanggalFingger,1,10)") +
            core::dayPrefixCondition(c, QStringLiteral("b.TanggalFingger"), Label17) +
            QStringLiteral(" and a.unit_id=c.kdPoli_bpjs and UnitID=\"pendaftaran\" "
                           "and a.status=\"2\" limit 1; "),
        {booking.lbl_bpjs, Label17});
    platform::writeTraceFile(QStringLiteral("finger_unit sdh ada.txt"), statement);
    try {
        logOnce(c, m_taken, QStringLiteral("Reqbpjs-5"), statement, m_claim ? &*m_claim : nullptr);
    } catch (const std::exception&) {
        m_toRetry = true;
        m_app.dialogs().showMessage(QStringLiteral("Data Tidak Masuk Finger_online_non"));
    }
}

void UnattendedCheckIn::Button12Click() {
    platform::Connection& c = m_app.connection();
    const platform::ResultSet patient = c.execute(
        sqlText(c,
                QStringLiteral("select distinct a.id,a.tgl_lahir,a.nama, b.jenis, a.nama_kk, a.sex_id from "
                               "patients a LEFT JOIN typepatients b ON b.id=a.typepatient_id where "
                               "a.no_kartu=\"%1\" limit 1"),
                {booking.lbl_bpjs}));
    booking.lbl_bpjs_id = patient.firstValue(QStringLiteral("id"));
    booking.lbl_bpjs_tgl_lahir = patient.firstValue(QStringLiteral("tgl_lahir"));
    booking.lbl_bpjs_nama = patient.firstValue(QStringLiteral("nama"));
    booking.lbl_bpjs_jenispasien = patient.firstValue(QStringLiteral("jenis"));
    booking.lbl_namakk_bpjs = patient.firstValue(QStringLiteral("nama_kk"));
    booking.lbl_sex_id1 = patient.firstValue(QStringLiteral("sex_id"));
}

namespace {

// The booking's and the patient's values as both registration forms take them.
registration::MjknInboxFields handOver(const CheckInBooking& s, const platform::Locale& locale) {
    registration::MjknInboxFields f;
    f.edt_nohpinbox = QStringLiteral("0");
    f.tgl_smsinbox = handOverDate(locale, s.lbl_bpjs_tgl_daftar);
    f.tgl_kunjunganinbox = handOverDate(locale, s.lbl_bpjs_tgl_kunjungan);
    f.lbl_poli = s.lbl_bpjs_poli.toUpper();
    f.lbl_bpjs_kode_poli = s.lbl_bpjs_unit_id.toUpper();
    f.tgl_lahirinbox = QDateTime(handOverDate(locale, s.lbl_bpjs_tgl_lahir), QTime(0, 0));
    f.edt_noindexinbox = s.lbl_bpjs_id;
    f.edt_namapasieninbox = s.lbl_bpjs_nama;
    f.edt_namajenispasien = s.lbl_bpjs_jenispasien;
    f.edt_nobpjsinbox = s.lbl_bpjs;
    f.edt_namakkinbox = s.lbl_namakk_bpjs;
    f.lbl_sex_id = s.lbl_sex_id1;
    f.edt_jeniskelamininbox = s.lbl_sex_id1;
    return f;
}

} // namespace

void UnattendedCheckIn::btn_bpjsClick() {
    m_screen.showCheckInStatus(QStringLiteral("tiga"));
    guarded(m_app.dialogs(), m_toRetry, QStringLiteral(" error raised, with message btn_bpjs : "), [this] {
        platform::Connection& c = m_app.connection();
        if (!booking.lbl_bpjs_id.isEmpty()) {
            chainEnded(m_app.frm_RegInbox->runMobileChain(handOver(booking, m_app.locale())));
            return;
        }
        const QString copy = sqlText(
            c,
            QStringLiteral(
                "insert into finger_online_pasien (patient_id,  no_bpjs,  nama,  no_hp,  tgl_sms,  "
                "tgl_kunjungan,  unit_id,  poli,  status,   antrian,  flag,  no_apm,  angka_antrian,  "
                "sisa_antrian,  no_antrian_terakhir) SELECT  patient_id,  no_bpjs,  nama,  no_hp,  "
                "tgl_sms,  tgl_kunjungan,  unit_id,  poli,  status,   antrian,  \"sudah\",  no_apm,  "
                "angka_antrian,  sisa_antrian,  no_antrian_terakhir FROM finger_online where "
                "no_bpjs=\"%1\" and status=\"2\" "),
            {booking.lbl_bpjs});
        c.execute(copy);
        platform::writeTraceFile(QStringLiteral("str22btnbpjs.txt"), copy);
    });
}

void UnattendedCheckIn::Button13Click() {
    const bool bookingVisitDate = m_app.traits().checkInQueueDataBookingVisitDate;
    platform::Connection& c = m_app.connection();
    m_screen.showCheckInStatus(QStringLiteral("satu"));
    const QString visitColumn =
        bookingVisitDate ? QStringLiteral("date_format(c.tgl_kunjungan, \"%%d/%%m/%%Y\") as tgl_kunjungan")
                         : QStringLiteral("date_format(TanggalFingger, \"%%d/%%m/%%Y\") as tgl_kunjungan");
    const QString statement = sqlText(
        c,
        QStringLiteral(
            "SELECT distinct a.nourut as id,c.no_bpjs as no_bpjs ,date_format(now(), \"%%d/%%m/%%Y\") as "
            "tgl_sms ,") +
            visitColumn +
            QStringLiteral(
                ",b.kdPoli_bpjs as unit_id,a.poli as poli, b.kdPoli_puskesmas as kode_pkm, b.nmPoli as "
                "namapoli FROM finger_unit as a inner join bpjs_polyclinics_puskesmas as b on "
                "a.poli=b.nmPoli inner join finger_online as c on c.kodedoktermjkn=b.kddoktermjkn WHERE "
                "c.no_bpjs=\"%1\" and a.nokartu=\"%1\" and substring(a.TanggalFingger,1,10)=\"%2\"") +
            core::dayPrefixCondition(c, QStringLiteral("a.TanggalFingger"), Label17) +
            QStringLiteral(" and c.tgl_kunjungan=\"%2\" ORDER BY  a.TanggalFingger limit 1;"),
        {booking.lbl_bpjs, Label17});
    const platform::ResultSet entry = c.execute(statement);
    platform::writeTraceFile(bookingVisitDate ? QStringLiteral("daftar jkn besok.txt")
                                              : QStringLiteral("Button13.txt"),
                             statement);
    booking.takeRow(entry);
}

void copyBookingRow(const platform::ResultSet& row, const std::array<QString*, 8>& labels) {
    static const std::array<QString, 8> columns = {
        QStringLiteral("no_bpjs"),  QStringLiteral("tgl_sms"), QStringLiteral("tgl_kunjungan"),
        QStringLiteral("unit_id"),  QStringLiteral("poli"),    QStringLiteral("id"),
        QStringLiteral("kode_pkm"), QStringLiteral("namapoli")};
    for (std::size_t i = 0; i < columns.size(); ++i)
        *labels[i] = row.firstValue(columns[i]);
}

void CheckInBooking::takeRow(const platform::ResultSet& row) {
    copyBookingRow(row, {&lbl_bpjs, &lbl_bpjs_tgl_daftar, &lbl_bpjs_tgl_kunjungan, &lbl_bpjs_unit_id,
                         &lbl_bpjs_poli, &lbl_bpjs_jenispasien, &lbl_kodepkm, &lbl_namapolipkm});
}

void UnattendedCheckIn::Button14Click() {
    guarded(m_app.dialogs(), m_toRetry, QStringLiteral(" nama poli harus persis : "), [this] {
        if (booking.lbl_bpjs_id.isEmpty())
            return;
        const std::optional<registration::VisitOutcome> told = m_app.frm_RegInputSimpus->registerVisit(
            handOver(booking, m_app.locale()), {m_screen.visitDayFlag(), Label17});
        if (told)
            visitAnswered(*told);
    });
}

// The chain's end, acted on here: its registration is kept for the visit or
// a take-back, and a chain that ran to its last step reloads the lists and
// switches the timers. Once the registration is written, a reload that fails
// is not the registration's failure: the screen's own reload tells of it.
void UnattendedCheckIn::chainEnded(registration::MjknChainEnd end) {
    m_registration = std::move(end.registration);
    if (end.bookingGone) {
        bookingVanished();
        return;
    }
    if (!end.message.isEmpty())
        m_app.dialogs().showMessage(end.message);
    if (!end.completed)
        return;
    try {
        m_screen.refreshLists();
    } catch (const std::exception&) {
    }
    timer_bpjs->stop();
    if (end.startPollTimer)
        Timer2->start();
}

bool UnattendedCheckIn::bookingDeleted() {
    platform::Connection& c = m_app.connection();
    return c.execute(sqlText(c, QStringLiteral("SELECT count(*) as n FROM finger_online WHERE id=\"%1\""),
                             {m_takenId}))
               .firstValue(QStringLiteral("n")) == QStringLiteral("0");
}

// Nothing of it is left written; the box tells the person who comes by.
void UnattendedCheckIn::bookingVanished() {
    m_app.dialogs().showMessage(
        QStringLiteral("Booking M-JKN %1 tanggal %2 sudah tidak ada (dihapus), tidak didaftarkan")
            .arg(m_taken.card, m_taken.day));
    Timer2->start();
}

} // namespace desk
