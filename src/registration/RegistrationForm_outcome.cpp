// What the desk is told about a save: the steps that follow a committed save,
// and a save whose COMMIT answer the link lost.
#include "core/App.h"
#include "core/CallStatements.h"
#include "core/DeadlockRetry.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "registration/RegistrationForm.h"

namespace registration {

void RegistrationForm::afterSave(const QString& what, const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::AppError& error) {
        m_notFollowed << what + QStringLiteral(": ") + error.text();
    } catch (const std::exception& error) {
        m_notFollowed << what + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
}

void RegistrationForm::reportAfterSave() {
    if (m_notFollowed.isEmpty())
        return;
    const QString text = QStringLiteral("Pendaftaran %1 sudah tersimpan, jangan disimpan ulang.\r\n"
                                        "Yang tidak berjalan sesudahnya:\r\n")
                             .arg(edt_namapasieninbox->text()) +
                         m_notFollowed.join(QStringLiteral("\r\n"));
    m_notFollowed.clear();
    dialogs().message(text, platform::MsgKind::Warning, platform::Ok);
}

// The hand-over's re-coding updates and deletes the ticket's rows with
// statements that, on tables without the site's indexes, read the whole queue
// table. At the session's REPEATABLE READ they would lock every row they read
// while the save already holds its new rows, and meet every other desk's
// statement that reads the table in a deadlock. At READ COMMITTED (where the
// server's binary log allows it, as for calls) they keep locks only on the
// rows they change; a save the server still picks as a deadlock's victim was
// rolled back whole and runs again under the same locks.
void RegistrationForm::runSaveTransaction(const std::function<void()>& writes) {
    platform::Connection& connection = app().connection();
    if (!m_profile.handsBackToCallerScreen) {
        platform::Transaction transaction(connection);
        writes();
        transaction.commit();
        return;
    }
    core::runTransactionAgainAfterDeadlocks(connection, writes, [&connection] {
        if (core::readCommittedAllowed(connection))
            connection.execute(core::kSetReadCommitted);
    });
}

RegistrationForm::SaveOutcome RegistrationForm::saveInOneTransaction(const VisitForm& form, bool numbered,
                                                                     bool writeVisit) {
    m_notFollowed.clear();
    if (const std::optional<SaveOutcome> earlier = settleUnconfirmed())
        return *earlier;
    std::optional<SaveOutcome> beforeCommit;
    try {
        return saveUnderLocks(form, numbered, writeVisit, beforeCommit);
    } catch (const platform::CommitUnknown& lost) {
        // Here the lost session's transaction and locks have ended; what it
        // wrote is on the server or nowhere.
        if (!beforeCommit || (!beforeCommit->visit && !beforeCommit->rowsWritten))
            throw;
        m_unconfirmed.append(UnconfirmedSave{
            *beforeCommit, edt_noindexinbox->text(), edt_namapasieninbox->text(),
            tgl_kunjunganinbox->date().toString(QStringLiteral("yyyy-MM-dd")), numbers, lost.session()});
        return confirmLostCommit(lost);
    }
}

std::optional<bool> RegistrationForm::lookUpUnconfirmed(const UnconfirmedSave& save) {
    // A COMMIT held on the way may still reach a session that lives on: the
    // look-up is trusted only once that session is gone.
    return app().connection().lookUpAfterLoss(save.session, [&save](platform::Connection& connection) {
        // The visit by its id and patient; without a visit, the desk row by day, code and patient.
        const QString statement =
            save.outcome.visit
                ? platform::sqlText(connection,
                                    QStringLiteral("SELECT COUNT(*) AS n FROM visits WHERE id=\"%1\" AND "
                                                   "patient_id=\"%2\""),
                                    {QString::number(save.outcome.visit->visitId), save.patientId})
                : platform::sqlText(
                      connection,
                      QStringLiteral("SELECT COUNT(*) AS n FROM finger_unit WHERE TanggalFingger "
                                     "LIKE \"%1%%\" AND kode=\"%2\" AND NoPasien=\"%3\" AND "
                                     "unitid=\"Pendaftaran\""),
                      {save.numbers.lbl_date, save.numbers.lbl_NoUrut, save.patientId});
        return connection.execute(statement).firstValue(QStringLiteral("n")).toInt() > 0;
    });
}

bool RegistrationForm::showsRegistrationOf(const UnconfirmedSave& save) const {
    return save.patientId == edt_noindexinbox->text() &&
           save.visitDate == tgl_kunjunganinbox->date().toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

QString unconfirmedText(const QString& name) {
    return QStringLiteral("Koneksi database terputus saat menyimpan pendaftaran %1; belum diketahui apakah "
                          "sudah tersimpan.\r\nTekan Simpan lagi setelah database menjawab: pendaftaran "
                          "diperiksa dulu dan tidak disimpan dua kali.")
        .arg(name);
}

} // namespace

RegistrationForm::SaveOutcome RegistrationForm::confirmLostCommit(const platform::DatabaseError& lost) {
    const std::optional<bool> written = lookUpUnconfirmed(m_unconfirmed.last());
    if (!written)
        throw RegistrationUnconfirmed(unconfirmedText(m_unconfirmed.last().name));
    const UnconfirmedSave save = m_unconfirmed.takeLast();
    if (!*written)
        throw platform::DatabaseError(lost.text() + QStringLiteral("\r\nPendaftaran tidak tersimpan."),
                                      lost.code());
    return save.outcome;
}

// Every earlier save still unknown is looked up. One that stays unknown keeps
// only its own registration from being saved again; the form goes on for
// another patient meanwhile.
std::optional<RegistrationForm::SaveOutcome> RegistrationForm::settleUnconfirmed() {
    for (qsizetype i = 0; i < m_unconfirmed.size();) {
        const std::optional<bool> written = lookUpUnconfirmed(m_unconfirmed[i]);
        if (!written) {
            ++i;
            continue;
        }
        const UnconfirmedSave earlier = m_unconfirmed.takeAt(i);
        if (!*written)
            continue;
        const bool same = showsRegistrationOf(earlier);
        dialogs().showMessage(
            QStringLiteral("Pendaftaran %1 sudah tersimpan sebelum koneksi terputus%2.")
                .arg(earlier.name, same ? QStringLiteral(", tidak disimpan ulang") : QString()));
        if (same) {
            // The steps after the save go on with the numbers of the written rows.
            numbers = earlier.numbers;
            return earlier.outcome;
        }
    }
    for (const UnconfirmedSave& unknown : m_unconfirmed)
        if (showsRegistrationOf(unknown))
            throw RegistrationUnconfirmed(unconfirmedText(unknown.name));
    return std::nullopt;
}

} // namespace registration
