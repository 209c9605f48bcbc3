#pragma once

#include "core/Form.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "registration/MirroredInserts.h"
#include "registration/QueueNumbering.h"
#include "registration/QueueRowWrites.h"
#include "registration/VisitWrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

namespace registration {

// A registration refused before anything was written (no clinic number, the
// numbering busy at another desk); every form shows its text.
class RegistrationRefused : public platform::AppError {
public:
    using AppError::AppError;
};

// The link went while the answer to a save's COMMIT was on its way, and the
// server has not answered since: whether the save was written is not known
// yet. Every later save of the form looks it up first; until it is known,
// only that same registration is refused.
class RegistrationUnconfirmed : public platform::AppError {
public:
    using AppError::AppError;
};

// How one of the three registration forms differs from the others.
struct RegistrationProfile {
    NumberingForm numbering = NumberingForm::RegInbox;
    // The clinic text of the opening comes from the booking list's selected
    // booking (else from the form's own lbl_poli), and the opening asks the
    // desk to check it.
    bool clinicFromBooking = false;
    // The opening looks up the insurer's clinic of the destination clinic.
    bool mapsInsurerClinic = false;
    // The name checks of saving say what is missing.
    bool namesMissingChoice = false;
    // Saving also refuses an empty clinic id and, for an insured patient, an
    // empty insurer's clinic code.
    bool checksClinicIds = false;
    // The queue rows written, and how; without it the numbering step only
    // pads the code.
    bool writesQueueRows = true;
    QueueRowOptions rows;
    // A laboratory visit of an insured patient shows "2" before the visit is written.
    bool marksInsuredLaboratory = false;
    // How a failed save is told: the error in the error report, after a
    // fixed message where the form has one. Either way the form stays open.
    enum class Failure { ErrorReport, Message } failure = Failure::ErrorReport;
    QString failureMessage;
    // The caller screen's re-coding runs after a successful chain.
    bool handsBackToCallerScreen = false;
    // ---- machine edition (u_RegInbox.cpp, u_RegInputSimpus.cpp) ----
    // Saving an insured patient also refuses an empty insurer's clinic code,
    // with a message, right after the insurer's clinic check.
    bool refusesEmptyInsurerCode = false;

    // ---- cloud and plain clients (RegistrationForm_cloud.cpp) ----
    // The chain registers the visit only: no queue steps, no "2", no refresh.
    bool registersVisitOnly = false;
    // The history insert is saved to this trace file after the visit was written; empty: none.
    QString historyTraceFile;
};

// The layout, opening, choices, checks and step chain the three registration
// forms share.
class RegistrationForm : public core::Form {
    Q_OBJECT
public:
    RegistrationForm(core::App& app, const QString& name, const QString& caption,
                     RegistrationProfile profile);

    // ---- fields the opener fills or the desk edits -------------------------
    QDateEdit* tgl_smsinbox;       // "Tanggal Hari Ini"
    QDateEdit* tgl_kunjunganinbox; // "Tanggal Kunjungan"
    QLineEdit* edt_noindexinbox;   // "No Index/RM"
    QLineEdit* edt_nobpjsinbox;    // "No KS/JPS"; "0": no card
    QLineEdit* edt_namakkinbox;    // "Nama KK"
    QLineEdit* edt_namapasieninbox;
    QLineEdit* edt_nohpinbox;
    QDateEdit* tgl_lahirinbox;
    QLineEdit* edt_jeniskelamininbox;
    QLineEdit* edt_namajenispasien; // outside the visible area
    QComboBox* cb_namapoliinbox;    // destination clinic (units.unit)
    QLineEdit* edt_kodepoliinbox;   // its units.id
    QComboBox* cb_polibpjs;         // the insurer's clinic
    QLineEdit* edt_polibpjs;
    QComboBox* cb_jeniskunjungan; // "Kunjungan Sakit" / "Kunjungan Sehat"
    QLineEdit* edt_jeniskunjungan;
    QCheckBox* CheckBox1; // ticked "Umum": general patient; else "BPJS": insured
    QComboBox* cb_namapetugas;
    QLineEdit* edt_namapetugas;
    QComboBox* cb_statuspasien;
    QLineEdit* edt_statuspasien;
    QComboBox* cb_jenispuskesmas;
    QLineEdit* edt_jenispuskesmas;
    QComboBox* cb_jenistindakan;
    QLineEdit* edt_jenistindakan;
    QComboBox* cb_pengirim;
    QLineEdit* edt_pengirim;
    QLabel* lbl_poli;             // clinic as the booking or queue entry names it
    QLabel* lbl_namapasienonline; // name of the booking list's selected booking
    QPushButton* SpeedButton2;    // "Simpan"
    QPushButton* SpeedButton1;    // "Keluar" / "Close"

    // ---- hidden labels ------------------------------------------------------
    QueueNumberLabels numbers; // lbl_date, lbl_nomerurut, lbl_NoUrut ... of the numbering
    VisitLabels visit;         // lbl_bayar, lbl_alamat ... of the visit steps
    QString lbl_bpjs_kode_poli = QStringLiteral("lbl_bpjs_kode_poli");
    QString lbl_sex_id = QStringLiteral("lbl_sex_id");

    // ---- handlers -----------------------------------------------------------
    void FormShow() override;
    virtual void cb_namapoliinboxSelect();
    void SpeedButton2Click(); // "Simpan"
    virtual void SpeedButton1Click();
    virtual void btn_antrianClick(); // the step chain
    // The numbering and the four queue rows (the chain's queue steps).
    void button1Click();
    // Look-up choices.
    void cb_namapetugasSelect();
    void cb_statuspasienSelect();
    void cb_jenispuskesmasSelect();
    void cb_jenistindakanSelect();
    void cb_pengirimSelect();
    void cb_jeniskunjunganSelect();
    virtual void cb_polibpjsSelect();
    void CheckBox1Click();

    const RegistrationProfile& profile() const { return m_profile; }

protected:
    // Saving after the checks passed; the inbox adds the booking's steps.
    virtual void saveChecked();
    // The chain guarded as the form reports a failing step; true when it ran through.
    bool runChainReported();
    // Writes the ten remembered choices.
    void rememberChoices();

    // ---- after the commit (RegistrationForm_outcome.cpp) ----
    // Runs a step that follows a committed save: its failure is kept and
    // named by reportAfterSave() instead of making the save look failed.
    void afterSave(const QString& what, const std::function<void()>& step);
    // Tells the desk that the save was written and which steps did not
    // follow; says nothing when all followed.
    void reportAfterSave();

    // What one save wrote.
    struct SaveOutcome {
        bool rowsWritten = false;          // the four queue rows and the booking marks
        std::optional<WrittenVisit> visit; // the visit and its rows, when asked for
    };
    // One save as one transaction: the booking copy (writeBookingCopyInSave),
    // the numbering with the queue rows, booking marks and log row (numbered),
    // and the visit with the rows that hang on it (writeVisit). The numbering
    // lock is taken first, then the visit's arrival-order lock, then the
    // transaction begins; all end before this returns, so whatever the caller
    // shows next keeps no other desk waiting. A failure throws and leaves
    // nothing of the save written.
    // When the link goes during the COMMIT, the save is looked up on a new
    // session: written, it counts as saved; not written, it fails; with no
    // answer, RegistrationUnconfirmed, and the next save looks it up first.
    SaveOutcome saveInOneTransaction(const VisitForm& form, bool numbered, bool writeVisit);
    // Runs inside the save's transaction before any queue row: the inbox
    // writes its copy of the booking here.
    virtual void writeBookingCopyInSave() {}
    // Runs inside the save's transaction after its last write, before the
    // commit: the queue form lets the caller screen re-code the new rows here.
    virtual void completeSaveInTransaction(bool /*rowsWritten*/) {}
    bool insured() const { return !CheckBox1->isChecked(); }

    // ---- machine edition (u_RegInbox.cpp, u_RegInputSimpus.cpp) ----
    // The clinic of the patient's mobile booking, found by its doctor code and
    // card: its id into edt_kodepoliinbox and its letter rank into
    // lbl_nomerurut. The statement is saved to traceFile (if named) after it ran.
    void machineClinicChoice(const QString& traceFile);
    // The insurer's clinic code of the chosen name, by the booking's card.
    void machineInsurerClinicChoice();
    // The doctor-code clinic statement of machineClinicChoice().
    QString machineClinicStatement() const;
    // The visit date as "yyyy-mm-dd": the day of the booking a card look-up takes.
    QString bookingDay() const;
    // The pharmacy and cashier step's refresh of the other forms, and the close.
    void machineAfterCounterRows() { afterQueueRows(); }
    VisitForm machineVisitForm() const { return visitForm(); }

private:
    void buildLayout(const QString& caption);
    void bindHandlers();
    bool checksPass();
    // Says so and returns true when the last show failed part way.
    bool refuseIncompleteShow();
    bool refuse(QWidget* focus, const QString& message);
    QString clinicText() const;
    void fillChoiceLists();
    void restoreChoices();
    void openInsurerClinic();
    void openClinic(const QString& pattern);
    void mapInsurerClinic();
    QueueRowValues rowValues() const;
    VisitForm visitForm() const;
    void afterQueueRows();
    // The numbering lock of the visit date; busy: RegistrationRefused.
    void takeNumberingLock(std::optional<NumberingLock>& lock);
    // The numbering and, where the form writes them, the queue rows and
    // marks, under the lock and inside the caller's transaction. True when
    // rows were written.
    bool numberAndWriteRows(const NumberingLock& lock);
    // After the rows were committed: the caller screen learns the code, the
    // other forms show the new rows.
    void queueRowsCommitted();
    void chooseName(QComboBox* list, QLineEdit* id, int which);
    SaveOutcome saveUnderLocks(const VisitForm& form, bool numbered, bool writeVisit,
                               std::optional<SaveOutcome>& beforeCommit);
    // Runs the save's writes in one transaction and commits it
    // (RegistrationForm_outcome.cpp).
    void runSaveTransaction(const std::function<void()>& writes);

    // ---- a save whose COMMIT answer was lost (RegistrationForm_outcome.cpp) ----
    struct UnconfirmedSave {
        SaveOutcome outcome;
        QString patientId;
        QString name;
        QString visitDate;
        QueueNumberLabels numbers;
        // The session whose COMMIT was lost; once it is ended, nothing of it
        // can be written any more and the look-up can be trusted.
        platform::SessionRef session;
    };
    // Looks an unconfirmed save up; nothing when the server does not answer
    // or the lost session cannot be confirmed ended.
    std::optional<bool> lookUpUnconfirmed(const UnconfirmedSave& save);
    // The form now shows the registration of that save (same patient and visit date).
    bool showsRegistrationOf(const UnconfirmedSave& save) const;
    // The save of the lost COMMIT (the last unconfirmed one) looked up right away.
    SaveOutcome confirmLostCommit(const platform::DatabaseError& lost);
    // Before a new save: the earlier unconfirmed ones looked up. Returns the
    // outcome of one that was this same registration and is written;
    // RegistrationUnconfirmed when this registration's own is still unknown.
    std::optional<SaveOutcome> settleUnconfirmed();
    // Saves whose outcome is still unknown, oldest first.
    QList<UnconfirmedSave> m_unconfirmed;
    // What did not follow the last committed save: step and error.
    QStringList m_notFollowed;

    RegistrationProfile m_profile;

    // ---- cloud and plain clients (RegistrationForm_cloud.cpp) ----
    // Tracks the clinic list entry the desk chose since the opening.
    void bindClinicEntryChoice();
    // The letter rank these clients derive from the clinic id or the desk's
    // clinic list entry; none where the clinic mapping's letter gives it.
    std::optional<QString> derivedLetterRank() const;
    // After the visit was written: the gateway copy and the history trace file.
    void visitWritten(const VisitForm& form, const WrittenVisit& written);
    int m_chosenClinicEntry = -1;
    // The last show of the form failed part way: its lists may be blank or
    // show their first entry instead of the booking's, so nothing is saved from them.
    bool m_showIncomplete = false;
    MirroredInserts* m_mirror = nullptr;
};

} // namespace registration
