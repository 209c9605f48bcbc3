#pragma once

// The self-service machine's unattended check-in of mobile bookings: two
// timers take the oldest pending booking, find its patient, check the card's
// queue entries of the day and drive the booking inbox form and the visit
// form; what a cycle or an earlier run left half-done is finished or taken
// back under the booking's claim.

#include "core/CheckInRetries.h"
#include "desk/CheckInState.h"
#include "registration/MjknChain.h"
#include "registration/UnattendedVisit.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

namespace core {
class App;
}
namespace platform {
class ResultSet;
}
namespace registration {
struct MjknLeftover;
}

namespace desk {

// What the check-in reaches of the caller screen it runs on.
class CheckInScreen {
public:
    virtual ~CheckInScreen() = default;
    // The working date "yyyy-mm-dd" read at start-up (lbl_date).
    virtual QString workingDate() const = 0;
    // The status text in red (Label13).
    virtual void showCheckInStatus(const QString& text) = 0;
    // The visit-day flag the visit form reads (Label16): "0" today, "1" tomorrow.
    virtual QString visitDayFlag() const = 0;
    virtual void setVisitDayFlag(const QString& flag) = 0;
    // Reloads its queue lists (btn_refresh), as a completed booking chain asks.
    virtual void refreshLists() = 0;
};

// Copies a booking or queue row's no_bpjs, tgl_sms, tgl_kunjungan, unit_id,
// poli, id, kode_pkm and namapoli, in this order, into the labels given.
void copyBookingRow(const platform::ResultSet& row, const std::array<QString*, 8>& labels);

// The booking (or queue entry) and patient a cycle hands to the forms.
struct CheckInBooking {
    QString lbl_bpjs, lbl_bpjs_tgl_daftar, lbl_bpjs_tgl_kunjungan, lbl_bpjs_unit_id, lbl_bpjs_poli,
        lbl_bpjs_jenispasien, lbl_kodepkm, lbl_namapolipkm;
    QString lbl_bpjs_id, lbl_bpjs_tgl_lahir, lbl_bpjs_nama, lbl_namakk_bpjs, lbl_sex_id1;
    // Copies a booking or queue row (no_bpjs, tgl_sms, tgl_kunjungan,
    // unit_id, poli, id, kode_pkm, namapoli).
    void takeRow(const platform::ResultSet& row);
};

// The check-in of one caller screen. Its steps keep the names and the order
// of the screen's hidden buttons and timers, which call them; whatever deletes
// or rewrites what a cycle wrote runs under the booking's claim on a live
// session and decides from the rows the database holds.
class UnattendedCheckIn : public QObject {
public:
    UnattendedCheckIn(core::App& app, CheckInScreen& screen, QObject* parent);

    QTimer* const Timer2;     // 500 ms booking poll
    QTimer* const timer_bpjs; // 3000 ms check-in cycle

    // ---- the steps, run by the timers and by each other -------------------
    void Timer2Timer();
    void timer_bpjsTimer();
    void Button15Click(); // today: duplicate check and registration
    void Button16Click(); // tomorrow: duplicate check and registration
    void Button17Click(); // log a booking whose card is already queued today
    void Button12Click(); // patient by card
    void btn_bpjsClick(); // booking inbox hand-over and its chain
    void Button13Click(); // queue data of the new entry
    void Button14Click(); // visit registration hand-over

    // ---- what the steps carry between them ---------------------------------
    CheckInBooking booking;
    QString lbl_NoIndexPasien;                               // patient of the card; empty: none
    QString lbl_datebesok = QStringLiteral("lbl_datebesok"); // working date plus one day
    QString lbl_count_bpjs = QStringLiteral("0");            // pending bookings of the last poll
    QString Label15 = QStringLiteral("Label15");             // today's queue entries of the card
    QString Label17 = QStringLiteral("Label17");             // visit date "yyyy-mm-dd" of the booking taken

    // A cycle is running; timers fire inside its modal form.
    bool cycleOpen() const { return m_cycleOpen; }
    // Bookings taken in this run, and when each may be taken again.
    const core::CheckInRetries& retries() const { return m_retries; }

private:
    class ClaimScope;
    void poll();
    void runCycle();
    void takeOneBooking(QString& taken);
    bool bookingStillPendingUnder(const ClaimScope& claim);
    void registerBooking();
    // What the booking chain ended with: its registration, and its own end
    // (lists reloaded and timers switched where it ran to its last step).
    void chainEnded(registration::MjknChainEnd end);
    // The booking was deleted (by the booking service) while this machine
    // held it: it is said so, and nothing of it stays written.
    bool bookingDeleted();
    void bookingVanished();
    void logGivenUpBooking();
    void logUnknownCard();
    QString unservedBookingStatement(const QString& reason) const;
    // The visit form has told whether the visit is written; a registration
    // without its visit is taken back there, before any box is shown.
    void visitAnswered(registration::VisitOutcome outcome);
    // Takes back the cycle's registration; one the server refuses is tried
    // again by retryTakeBack on later ticks, a bounded number of times.
    void takeBackRegistration();
    void retryTakeBack();
    // Takes back a registration under its booking's claim: the one given,
    // held by the caller, or one taken here.
    enum class TakeBack { Done, Kept, Elsewhere };
    TakeBack takeBackUnderClaim(const registration::MjknRegistration& registration,
                                desk_checkin::BookingClaim* held);
    // Finishes (writes the missing visit) or takes back what an earlier cycle
    // or run left half-done for the working date and the next day.
    void finishLeftovers();
    bool finishLeftover(const registration::MjknLeftover& leftover, desk_checkin::BookingClaim& claim);
    void giveUpLeftover(const registration::MjknLeftover& leftover, desk_checkin::BookingClaim& claim,
                        QString reason);
    void markLeftoversBooking(const registration::MjknLeftover& leftover);

    core::App& m_app;
    CheckInScreen& m_screen;
    bool m_cycleOpen = false;
    core::CheckInRetries m_retries;
    // The running cycle failed (an error, a chain that did not register, a
    // visit not written): its booking is tried again after a pause.
    bool m_toRetry = false;
    // Another machine held the running cycle's booking.
    bool m_elsewhere = false;
    // No patient held the running cycle's card.
    bool m_cardUnknown = false;
    // The running cycle's registration, as the chain returned it.
    registration::MjknRegistration m_registration;
    // What the visit form told of the running cycle's visit; none: nothing.
    std::optional<registration::VisitOutcome> m_visitAnswer;
    // A take-back the server refused, and how often it was tried.
    std::optional<registration::MjknRegistration> m_pending;
    int m_pendingTries = 0;
    // Leftovers may be there: at the start, and after a cycle left one.
    bool m_searchLeftovers = true;
    // Tries to finish a leftover in this run, by card and day; those given up
    // are not tried again in this run even when their log row was refused.
    QHash<QString, int> m_leftoverTries;
    QSet<QString> m_givenUp;
    // The running cycle's claim on its booking, held through a ClaimScope.
    std::optional<desk_checkin::BookingClaim> m_claim;
    // The booking the running cycle took: its id, and its card and visit day.
    QString m_takenId;
    desk_checkin::BookingRef m_taken;
};

} // namespace desk
